#pragma once

#include "app/ui_services.h"

#include <QString>
#include <QStringList>

#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace velvane::test {

// Stands in for the dialogs and message boxes: records every request and answers from
// queues the test fills (a cancelled dialog and "No" when a queue is empty). Never blocks.
class RecordingUiServices final : public app::UiServices {
public:
    struct Request {
        std::string what;  // "open", "save", "message", "ask", "open_file"
        QString title;
        QString text;      // message text, filters joined by ";;", or the file opened
        app::MessageKind kind = app::MessageKind::Information;
    };

    std::deque<std::optional<std::filesystem::path>> file_answers;
    std::deque<bool> yes_no_answers;
    std::vector<Request> requests;

    std::optional<std::filesystem::path> choose_open_file(QWidget*, const QString& title, const QStringList& filters,
                                                          const QString&) override {
        requests.push_back({"open", title, filters.join(";;")});
        return next_file();
    }
    std::optional<std::filesystem::path> choose_save_file(QWidget*, const QString& title, const QStringList& filters,
                                                          const QString&) override {
        requests.push_back({"save", title, filters.join(";;")});
        return next_file();
    }
    void show_message(QWidget*, app::MessageKind kind, const QString& title, const QString& text) override {
        requests.push_back({"message", title, text, kind});
    }
    bool ask_yes_no(QWidget*, const QString& title, const QString& text) override {
        requests.push_back({"ask", title, text});
        if (yes_no_answers.empty()) return false;
        const bool answer = yes_no_answers.front();
        yes_no_answers.pop_front();
        return answer;
    }
    void open_file(QWidget*, const std::filesystem::path& file) override {
        requests.push_back({"open_file", {}, QString::fromStdString(file.string())});
    }

private:
    std::optional<std::filesystem::path> next_file() {
        if (file_answers.empty()) return std::nullopt;
        auto answer = file_answers.front();
        file_answers.pop_front();
        return answer;
    }
};

}  // namespace velvane::test
