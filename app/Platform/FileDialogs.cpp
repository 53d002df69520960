#include "Platform/FileDialogs.h"

#include "Async/ThreadInbox.h"

#include <QDialog>
#include <QFile>
#include <QFileDialog>

#include <coroutine>

namespace tavrelo::app {

namespace {

/// Awaits the end of a file dialog opened with open(): the chosen files when
/// it was accepted, none when it was rejected or destroyed first. What the
/// dialog holds is read when it finishes; the waiting coroutine resumes later,
/// from the event loop, never inside the dialog's own signal.
class DialogOutcome {
public:
    explicit DialogOutcome(QFileDialog* dialog) : dialog_(dialog) {}

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiter) {
        waiter_ = waiter;
        finished_ = QObject::connect(dialog_, &QDialog::finished, dialog_, [this](int result) {
            if (result == QDialog::Accepted)
                for (const QString& file : dialog_->selectedFiles())
                    chosen_.push_back(QFile::encodeName(file).toStdString());
            end();
        });
        destroyed_ = QObject::connect(dialog_, &QObject::destroyed, [this] { end(); });
        // open() makes a dialog window-modal, which blocks nothing without a
        // parent; a dialog asked to be application-modal is shown as it is.
        if (!dialog_->parentWidget() && dialog_->windowModality() == Qt::ApplicationModal)
            dialog_->show();
        else
            dialog_->open();
    }
    std::vector<std::string> await_resume() { return std::move(chosen_); }

private:
    void end() {
        if (ended_) return;
        ended_ = true;
        QObject::disconnect(finished_);
        QObject::disconnect(destroyed_);
        ThreadInbox::current()->resume(waiter_);
    }

    QFileDialog* dialog_;
    std::coroutine_handle<> waiter_;
    QMetaObject::Connection finished_;
    QMetaObject::Connection destroyed_;
    std::vector<std::string> chosen_;
    bool ended_ = false;
};

/// Opens the dialog and waits for it; it deletes itself when closed.
QCoro::Task<std::vector<std::string>> runDialog(QFileDialog* dialog) {
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    DialogOutcome outcome(dialog);
    co_return co_await outcome;
}

/// Accepts whatever is selected, folders too: Qt's own dialog would enter a
/// selected folder instead of returning it.
class FilesAndFoldersDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        if (!selectedFiles().isEmpty()) QDialog::accept();
    }
};

} // namespace

QCoro::Task<std::optional<std::string>> QtFileDialogs::chooseSaveFile(SaveFileRequest request, QWidget* parent) {
    auto* dialog = new QFileDialog(parent, request.title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setNameFilters(request.nameFilters);
    dialog->setDefaultSuffix(request.defaultSuffix);
    if (request.folder) dialog->setDirectory(QFile::decodeName(QByteArray::fromStdString(*request.folder)));
    dialog->selectFile(request.name);
    if (!parent) dialog->setWindowModality(Qt::ApplicationModal);
    const auto chosen = co_await runDialog(dialog);
    if (chosen.empty()) co_return std::nullopt;
    co_return chosen.front();
}

QString QtFileDialogs::imageNameFilter() {
    return QFileDialog::tr("Images") +
           QStringLiteral(" (*.png *.jpg *.jpeg *.webp *.heic *.heif *.avif *.tif *.tiff *.gif)");
}

QCoro::Task<std::optional<std::string>> QtFileDialogs::chooseFolder(QString message, std::optional<std::string> start,
                                                                    QWidget* parent) {
    auto* dialog = new QFileDialog(parent, message);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setLabelText(QFileDialog::Accept, QFileDialog::tr("Choose"));
    if (start) dialog->setDirectory(QFile::decodeName(QByteArray::fromStdString(*start)));
    const auto chosen = co_await runDialog(dialog);
    if (chosen.empty()) co_return std::nullopt;
    co_return chosen.front();
}

QCoro::Task<std::vector<std::string>> QtFileDialogs::chooseImagesToOpen(QWidget* parent) {
    auto* dialog = new QFileDialog(parent);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilter(imageNameFilter());
    co_return co_await runDialog(dialog);
}

QCoro::Task<std::vector<std::string>> QtFileDialogs::chooseFilesAndFolders(QString prompt, QWidget* parent) {
    auto* dialog = new FilesAndFoldersDialog(parent);
    // The platform's own dialog would not take the accept above.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setLabelText(QFileDialog::Accept, prompt);
    co_return co_await runDialog(dialog);
}

} // namespace tavrelo::app
