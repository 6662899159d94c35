// The real dialogs and message boxes, and opening a file with its program.
#include "app/ui_services.h"

#include "app/worker_threads.h"

#include "platform/open_file.h"

#include <QFileDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

namespace velvane::app {
namespace {

// A question of more lines than this shows its text in a scrolling area.
constexpr int kScrollAfterLines = 24;

QMessageBox::Icon icon_of(MessageKind kind) {
    switch (kind) {
    case MessageKind::Warning:
        return QMessageBox::Warning;
    case MessageKind::Error:
        return QMessageBox::Critical;
    case MessageKind::Information:
        break;
    }
    return QMessageBox::Question;
}

std::optional<std::filesystem::path> chosen(const QString& file) {
    if (file.isEmpty()) return std::nullopt;
    return std::filesystem::path(file.toStdString());
}

class QtUiServices final : public UiServices {
public:
    std::optional<std::filesystem::path> choose_open_file(QWidget* parent, const QString& title,
                                                          const QStringList& filters,
                                                          const QString& start_dir) override {
        return chosen(QFileDialog::getOpenFileName(parent, title, start_dir, filters.join(QStringLiteral(";;"))));
    }

    std::optional<std::filesystem::path> choose_save_file(QWidget* parent, const QString& title,
                                                          const QStringList& filters,
                                                          const QString& suggested) override {
        return chosen(QFileDialog::getSaveFileName(parent, title, suggested, filters.join(QStringLiteral(";;"))));
    }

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

    bool ask_yes_no(QWidget* parent, const QString& title, const QString& text, MessageKind kind) override {
        if (text.count(QLatin1Char('\n')) < kScrollAfterLines) {
            QMessageBox box(icon_of(kind), title, text, QMessageBox::Yes | QMessageBox::No, parent);
            return box.exec() == QMessageBox::Yes;
        }
        // A long text (a run's many warnings) scrolls inside the box instead of growing
        // it past the screen.
        QDialog box(parent);
        box.setWindowTitle(title);
        auto* icon = new QLabel(&box);
        icon->setPixmap(QMessageBox::standardIcon(icon_of(kind)));
        icon->setAlignment(Qt::AlignTop);
        auto* label = new QLabel(text);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::TextSelectableByMouse);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        auto* scroll = new QScrollArea(&box);
        scroll->setWidget(label);
        scroll->setWidgetResizable(true);
        scroll->setMinimumSize(480, 360);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Yes | QDialogButtonBox::No, &box);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
        auto* row = new QHBoxLayout;
        row->addWidget(icon);
        row->addWidget(scroll, 1);
        auto* column = new QVBoxLayout(&box);
        column->addLayout(row, 1);
        column->addWidget(buttons);
        return box.exec() == QDialog::Accepted;
    }

    // Asking the desktop can take a few seconds, so it runs on a worker; a failure comes
    // back to the UI thread to be shown.
    void open_file(QWidget* parent, const std::filesystem::path& file) override {
        QPointer<QWidget> owner(parent);
        workers_.start([this, owner, file] {
            try {
                platform::open_with_associated_program(file);
            } catch (const std::exception& e) {
                post_to_ui(&workers_, [this, owner, text = QString::fromStdString(e.what())] {
                    show_message(owner, MessageKind::Warning, QStringLiteral("Velvane"), text);
                });
            }
        });
    }

private:
    WorkerThreads workers_;
};

}  // namespace

std::unique_ptr<UiServices> make_qt_ui_services() { return std::make_unique<QtUiServices>(); }

}  // namespace velvane::app
