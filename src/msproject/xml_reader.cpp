// The Microsoft Project XML (MSPDI) reader.

#include "msproject/xml_reader.h"

#include "msproject/errors.h"
#include "ooxml/error.h"
#include "ooxml/package.h"
#include "ooxml/xml.h"
#include "template/text.h"

#include <charconv>
#include <cstring>
#include <exception>
#include <utility>

namespace velvane::msproject {

namespace {

// Namespace declarations (attribute name, URI) in force above a piece of the plan that
// was parsed apart from its ancestors, innermost first.
using OuterScope = std::vector<std::pair<std::string, std::string>>;

// The namespace URI an element's prefix is bound to, looking at the element and its
// ancestors, then at `outer`; "" when none is declared.
std::string_view namespace_of(const pugi::xml_node& node, const OuterScope* outer) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    std::string attr = "xmlns";
    if (colon) attr += ':' + std::string(name, colon);
    for (pugi::xml_node n = node; n && n.type() == pugi::node_element; n = n.parent()) {
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
            if (attr == a.name()) return a.value();
        }
    }
    if (outer) {
        for (const auto& [declared, uri] : *outer) {
            if (declared == attr) return uri;
        }
    }
    return {};
}

std::string_view local_of(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* colon = std::strchr(name, ':');
    return colon ? std::string_view(colon + 1) : std::string_view(name);
}

// The whole-number reading of PercentComplete and OutlineLevel: blanks around,
// an optional sign, decimal digits; the empty text counts as 0.
int read_whole_number(std::string_view text, std::string_view field, const MSPTask& task, const std::string& where) {
    if (text.empty()) return 0;
    std::string_view digits = text;
    if (digits.front() == '+') digits.remove_prefix(1);
    long long value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value);
    if (ec != std::errc() || ptr != end || digits.empty() || digits.front() == '+' || value < INT32_MIN ||
        value > INT32_MAX) {
        throw ImportError(where + ": task UID " + task.uid + ": " + std::string(field) + " is not a whole number: '" +
                          std::string(text) + "'");
    }
    return static_cast<int>(value);
}

std::string link_type(std::string_view type) {
    if (type == "0") return "FF";
    if (type == "1") return "FS";
    if (type == "2") return "SF";
    if (type == "3") return "SS";
    return "FS";
}

[[noreturn]] void fail(const DiagnosticSink& diagnostics, const std::string& line) {
    emit(diagnostics, line);
    throw ImportError(line);
}

bool is_plan_element(const pugi::xml_node& node, std::string_view local, const OuterScope* outer) {
    return node.type() == pugi::node_element && local_of(node) == local && namespace_of(node, outer) == NS;
}

pugi::xml_node plan_child(const pugi::xml_node& parent, std::string_view local, const OuterScope* outer) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (is_plan_element(child, local, outer)) return child;
    }
    return {};
}

bool is_text_node(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The trimmed text of an element: its character data before its first child element, the
// text and CDATA pieces joined in order with the blanks between them (a text cut by a
// comment, or written as several CDATA sections to hold "]]>", is one text), comments and
// processing instructions left out. A text of one piece, as nearly every one is, is
// copied once, trimmed: a huge note is held no more often than it must.
std::string element_text(const pugi::xml_node& element) {
    pugi::xml_node first;
    bool pieces = false;
    for (pugi::xml_node child = element.first_child(); child && child.type() != pugi::node_element;
         child = child.next_sibling()) {
        if (!is_text_node(child)) continue;
        if (first) {
            pieces = true;
            break;
        }
        first = child;
    }
    if (!first) return {};
    if (!pieces) return std::string(tmpl::trim(first.value()));
    std::string text;
    for (pugi::xml_node child = first; child && child.type() != pugi::node_element; child = child.next_sibling()) {
        if (is_text_node(child)) text += child.value();
    }
    // Trimmed where it stands, without a second copy.
    const std::string_view kept = tmpl::trim(text);
    const std::size_t from = static_cast<std::size_t>(kept.data() - text.data());
    text.resize(from + kept.size());
    text.erase(0, from);
    return text;
}

std::string plan_text(const pugi::xml_node& parent, std::string_view local, const OuterScope* outer) {
    const pugi::xml_node child = plan_child(parent, local, outer);
    if (!child) return {};
    return element_text(child);
}

std::map<std::string, std::string> extended_attrs(const pugi::xml_node& task, const OuterScope* outer) {
    std::map<std::string, std::string> attrs;
    for (pugi::xml_node child = task.first_child(); child; child = child.next_sibling()) {
        if (!is_plan_element(child, "ExtendedAttribute", outer)) continue;
        std::string id = plan_text(child, "FieldID", outer);
        if (id.empty()) continue;
        attrs[std::move(id)] = plan_text(child, "Value", outer);
    }
    return attrs;
}

}  // namespace

bool is_msp_element(const pugi::xml_node& node, std::string_view local) {
    return is_plan_element(node, local, nullptr);
}

pugi::xml_node msp_child(const pugi::xml_node& parent, std::string_view local) {
    return plan_child(parent, local, nullptr);
}

std::string msp_text(const pugi::xml_node& parent, std::string_view local) {
    return plan_text(parent, local, nullptr);
}

std::optional<Date> parse_plan_date(std::string_view text, const tmpl::LocaleDates& dates) {
    if (text.empty()) return std::nullopt;
    const std::string_view head = text.substr(0, 10);
    auto digits = [](std::string_view s) {
        for (char c : s) {
            if (c < '0' || c > '9') return false;
        }
        return true;
    };
    if (head.size() == 10 && head[4] == '-' && head[7] == '-' && digits(head.substr(0, 4)) &&
        digits(head.substr(5, 2)) && digits(head.substr(8, 2))) {
        const auto ymd = std::chrono::year(std::stoi(std::string(head.substr(0, 4)))) /
                         std::chrono::month(static_cast<unsigned>(std::stoi(std::string(head.substr(5, 2))))) /
                         std::chrono::day(static_cast<unsigned>(std::stoi(std::string(head.substr(8, 2)))));
        if (ymd.ok() && ymd.year() >= std::chrono::year(1)) return ymd;
    }
    return dates.parse_date(ooxml::CellValue(std::string(text)));
}

std::string parse_duration(std::string_view text) {
    if (text.empty() || text.front() != 'P') return {};
    std::size_t pos = 1;
    if (pos < text.size() && text[pos] == 'T') ++pos;
    // Each of the groups D, H, M, S is optional and they come in this order; a group
    // is only taken when its digits are followed by its letter.
    long long parts[3] = {0, 0, 0};
    constexpr char kLetters[3] = {'D', 'H', 'M'};
    for (int g = 0; g < 3; ++g) {
        std::size_t end = pos;
        while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
        if (end > pos && end < text.size() && text[end] == kLetters[g]) {
            long long v = 0;
            for (std::size_t i = pos; i < end; ++i) v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 40);
            parts[g] = v;
            pos = end + 1;
        }
    }
    const long long hours = parts[0] * 8 + parts[1] + (parts[2] >= 30 ? 1 : 0);
    if (hours == 0) return "0 days";
    if (hours == 8) return "1 day";
    if (hours % 8 == 0) return std::to_string(hours / 8) + " days";
    // hours / 8 to one decimal, halves going to the even tenth: tenths = hours * 10 / 8.
    const long long scaled = hours * 10;
    long long tenths = scaled / 8;
    const long long rest = scaled % 8;
    if (rest > 4 || (rest == 4 && tenths % 2 == 1)) ++tenths;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " days";
}

std::map<std::string, std::string> get_extended_attrs(const pugi::xml_node& task) {
    return extended_attrs(task, nullptr);
}

namespace {

// One Task element of the plan as its record.
MSPTask read_task(const pugi::xml_node& el, const OuterScope* outer, const tmpl::LocaleDates& dates,
                  const std::string& where) {
    const auto text = [&](const pugi::xml_node& parent, std::string_view local) {
        return plan_text(parent, local, outer);
    };
    MSPTask t;
    t.uid = text(el, "UID");
    if (t.uid == "0") return t;
    t.name = text(el, "Name");
    // A date whose text reads as no date is kept by name for the warning of the row.
    const auto date = [&](const pugi::xml_node& parent, std::string_view local, std::string_view what) {
        std::string written = text(parent, local);
        std::optional<Date> read = parse_plan_date(written, dates);
        if (!read && !written.empty()) t.unread_dates.push_back({std::string(what), std::move(written)});
        return read;
    };
    t.start = date(el, "Start", "start");
    t.finish = date(el, "Finish", "finish");
    t.pct_complete = read_whole_number(text(el, "PercentComplete"), "PercentComplete", t, where);
    t.milestone = text(el, "Milestone") == "1";
    t.critical = text(el, "Critical") == "1";
    t.active = text(el, "Active") != "0";
    t.notes = text(el, "Notes");
    t.outline_lvl = read_whole_number(text(el, "OutlineLevel"), "OutlineLevel", t, where);
    t.duration = parse_duration(text(el, "Duration"));
    t.ext_attrs = extended_attrs(el, outer);
    for (pugi::xml_node child = el.first_child(); child; child = child.next_sibling()) {
        // The first baseline numbered 0 counts, even when it holds no dates.
        if (is_plan_element(child, "Baseline", outer) && text(child, "Number") == "0") {
            t.bl_start = date(child, "Start", "baseline start");
            t.bl_finish = date(child, "Finish", "baseline finish");
            break;
        }
    }
    for (pugi::xml_node child = el.first_child(); child; child = child.next_sibling()) {
        if (!is_plan_element(child, "PredecessorLink", outer)) continue;
        std::string pred = text(child, "PredecessorUID");
        if (pred.empty() || pred == "0") continue;
        t.predecessors.push_back({std::move(pred), link_type(text(child, "Type"))});
    }
    return t;
}

// The namespace declarations of `node` and its ancestors, innermost first.
OuterScope declarations_above(pugi::xml_node node) {
    OuterScope scope;
    for (; node && node.type() == pugi::node_element; node = node.parent()) {
        for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = a.name();
            if (name == "xmlns" || name.starts_with("xmlns:")) scope.emplace_back(name, a.value());
        }
    }
    return scope;
}

}  // namespace

ParsedPlan parse_xml(const std::filesystem::path& xml_path, const DiagnosticSink& diagnostics,
                     const tmpl::LocaleDates& dates) {
    const std::string where = xml_path.filename().string();
    std::error_code size_error;
    const auto size = std::filesystem::file_size(xml_path, size_error);
    if (!size_error && size > kMaxPlanBytes) {
        fail(diagnostics, "ERROR: Could not parse XML file: " + where + ": the file is larger than " +
                              std::to_string(kMaxPlanBytes >> 20) + " MB");
    }
    // The plan is read a slice of tasks at a time, so that only its bytes and the records
    // are held, never the whole document parsed; the document keeps the root with its
    // field definitions. Faults in the tasks' values are told once the whole file is
    // known to be well-formed, as a whole parse would.
    ParsedPlan plan;
    bool has_tasks = false;
    OuterScope outer;
    std::exception_ptr task_fault;
    const auto read_tasks = [&](const pugi::xml_node& parent, const OuterScope* scope) {
        if (task_fault) return;
        try {
            for (pugi::xml_node el = parent.first_child(); el; el = el.next_sibling()) {
                if (!is_plan_element(el, "Task", scope)) continue;
                MSPTask t = read_task(el, scope, dates, where);
                if (t.uid != "0") plan.tasks.push_back(std::move(t));
            }
        } catch (const ImportError&) {
            task_fault = std::current_exception();
        }
    };
    std::string bytes = ooxml::read_file(xml_path, kMaxPlanBytes + 1);
    try {
        ooxml::read_xml_in_slices(
            bytes, where, "Tasks",
            [&](pugi::xml_node root) {
                pugi::xml_node kept = plan.document.append_child(root.name());
                for (pugi::xml_attribute a = root.first_attribute(); a; a = a.next_attribute()) kept.append_copy(a);
                if (const pugi::xml_node fields = msp_child(root, "ExtendedAttributes")) kept.append_copy(fields);
                const pugi::xml_node tasks = msp_child(root, "Tasks");
                has_tasks = static_cast<bool>(tasks);
                // The Tasks element read apart is the first of that local name; another one
                // (of the Project namespace after one of another) is here whole, and so is
                // everything when the file could not be cut.
                read_tasks(tasks, nullptr);
                if (!tasks || tasks.first_child() || tasks != ooxml::child_named(root, "Tasks")) return false;
                outer = declarations_above(tasks);
                return true;
            },
            [&](pugi::xml_node slice) { read_tasks(slice, &outer); }, {}, ooxml::BlankText::kept);
    } catch (const ooxml::OutOfMemoryError&) {
        throw;  // not a fault of the file
    } catch (const ooxml::Error& e) {
        fail(diagnostics, std::string("ERROR: Could not parse XML file: ") + e.what());
    }
    std::string().swap(bytes);
    if (!has_tasks) fail(diagnostics, "ERROR: No Tasks element found in XML.");
    if (task_fault) std::rethrow_exception(task_fault);
    emit(diagnostics, "  Parsed " + std::to_string(plan.tasks.size()) + " tasks from XML");
    return plan;
}

ParsedPlan parse_xml(const std::filesystem::path& xml_path, const DiagnosticSink& diagnostics) {
    return parse_xml(xml_path, diagnostics, tmpl::LocaleDates::of_process());
}

}  // namespace velvane::msproject
