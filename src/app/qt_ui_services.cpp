// The real dialogs and message boxes, and opening a file with its program.
#include "app/ui_services.h"

#include "app/worker_threads.h"

#include "platform/open_file.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>

#include <exception>

namespace velvane::app {
namespace {

// Qt's file dialogs return an empty string when the user cancels, so an empty name becomes nullopt
// and callers never receive an empty path.
std::optional<std::filesystem::path> chosen(const QString& file) {
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

class QtUiServices final : public UiServices {
public:
    std::optional<std::filesystem::path> choose_open_file(QWidget* parent, const QString& title,
                                                          const QStringList& filters,
                                                          const QString& start_dir) override {
        // Qt expects all the filters in one string separated by ";;": "A (*.a)" and "B (*.b)" go
        // in as "A (*.a);;B (*.b)".
        return chosen(QFileDialog::getOpenFileName(parent, title, start_dir, filters.join(QStringLiteral(";;"))));
    }

    std::optional<std::filesystem::path> choose_save_file(QWidget* parent, const QString& title,
                                                          const QStringList& filters,
                                                          const QString& suggested) override {
        // Unlike the start directory of the open dialog, `suggested` may end in a file name, which
        // the dialog then offers as the name to save under.
        return chosen(QFileDialog::getSaveFileName(parent, title, suggested, filters.join(QStringLiteral(";;"))));
    }

    // Each of these boxes is modal, so the call returns only once the user has dismissed it.
    void show_message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override {
        switch (kind) {
        case MessageKind::Information:
            QMessageBox::information(parent, title, text);
            break;
        case MessageKind::Warning:
            QMessageBox::warning(parent, title, text);
            break;
        case MessageKind::Error:
            QMessageBox::critical(parent, title, text);
            break;
        }
    }

    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text) override {
        // Only a press on Yes gives true; leaving the box with Escape counts as No.
        return QMessageBox::question(parent, title, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    }

    // Asking the desktop can take a few seconds, so it runs on a worker; a failure comes
    // back to the UI thread to be shown.
    void open_file(QWidget* parent, const std::filesystem::path& file) override {
        // The parent may be destroyed while the worker runs; the QPointer then turns null, and the
        // warning is shown without a parent instead of through a dangling pointer.
        QPointer<QWidget> owner(parent);
        // `file` is captured by value because the caller's reference may no longer be valid when
        // the worker reads it.
        workers_.start([this, owner, file] {
            try {
                platform::open_with_associated_program(file);
            } catch (const std::exception& e) {
                // The message is copied into a QString here because `e` ends with the handler,
                // before the UI thread runs the call.
                post_to_ui(&workers_, [this, owner, text = QString::fromStdString(e.what())] {
                    show_message(owner, MessageKind::Warning, QStringLiteral("Velvane"), text);
                });
            }
        });
    }

private:
    // Used by `open_file` alone; the dialogs and message boxes run on the caller's thread.
    WorkerThreads workers_;
};

}  // namespace

std::unique_ptr<UiServices> make_qt_ui_services() { return std::make_unique<QtUiServices>(); }

}  // namespace velvane::app
