#pragma once

#include <QString>
#include <QStringList>

#include <filesystem>
#include <memory>
#include <optional>

class QWidget;

// Everything the window asks of the user or the desktop beyond its own widgets: file
// dialogs, message boxes, opening a file with its program. The window and its tabs go
// through this interface only, so tests answer with a recording fake and never block.
namespace velvane::app {

enum class MessageKind { Information, Warning, Error };

class UiServices {
public:
    virtual ~UiServices() = default;

    // A file to read, or nothing when the user cancels. `filters` as Qt writes them:
    // "Excel files (*.xlsx *.xls *.xlsm)", "All files (*.*)".
    virtual std::optional<std::filesystem::path> choose_open_file(QWidget* parent, const QString& title,
                                                                  const QStringList& filters,
                                                                  const QString& start_dir = {}) = 0;
    // A file to write (the dialog asks before replacing one), or nothing when cancelled.
    virtual std::optional<std::filesystem::path> choose_save_file(QWidget* parent, const QString& title,
                                                                  const QStringList& filters,
                                                                  const QString& suggested = {}) = 0;
    // A message box with one OK button; returns when the user has closed it.
    virtual void show_message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) = 0;
    // Opens the file with the program the desktop associates with it. Returns at once;
    // a failure is shown to the user in a message box.
    virtual void open_file(QWidget* parent, const std::filesystem::path& file) = 0;
};

// The real dialogs and message boxes. Files are opened on a thread of their own, which
// the destructor joins.
std::unique_ptr<UiServices> make_qt_ui_services();

}  // namespace velvane::app
