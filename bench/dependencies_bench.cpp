// The dependency pass over one page: every row linked to the two rows before it.
#include "render/dependencies.h"
#include "render/shapes.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>

namespace {

using namespace velvane;

// A data sheet holding only the Dependencies column.
class DependencySheet : public ooxml::WorksheetReader {
public:
    explicit DependencySheet(int rows) : rows_(rows) {
        for (int r = 4; r < rows + 2; ++r) deps_[r] = std::to_string(r - 1) + "," + std::to_string(r - 2) + "SS";
    }
    const std::string& name() const override { return name_; }
    ooxml::CellValue value(int row, int column) const override {
        if (column != 13) return {};
        const auto it = deps_.find(row);
        return it == deps_.end() ? ooxml::CellValue{} : ooxml::CellValue{it->second};
    }
    int last_row() const override { return rows_ + 1; }
    int last_column() const override { return 16; }
    ooxml::CellFill fill(int, int) const override { return {}; }

private:
    std::string name_ = "Plan";
    int rows_;
    std::map<int, std::string> deps_;
};

void BM_DependencyPass(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const DependencySheet ws(rows);
    for (auto _ : state) {
        ooxml::Presentation deck;
        ooxml::Slide& slide = deck.add_slide();
        render::TaskShapes shapes;
        for (int i = 0; i < rows; ++i) {
            shapes.set(i + 2, render::_rect(slide, 80 + 3.0 * i, 60 + 13.0 * (i % 30), 40, 10));
        }
        benchmark::DoNotOptimize(render::draw_dependencies(slide, shapes, ws));
    }
    state.SetItemsProcessed(state.iterations() * rows);
}
BENCHMARK(BM_DependencyPass)->Arg(30)->Arg(120)->Arg(480);

}  // namespace
