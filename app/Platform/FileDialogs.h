#pragma once
// The file and folder choosers the application opens, behind one interface so
// models can be tested with a fake. The real ones are QFileDialogs opened
// with open() (window-modal, never a nested event loop) and awaited.

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace tavrelo::app {

/// What a save chooser opens with.
struct SaveFileRequest {
    /// The dialog's title.
    QString title;
    /// In order; the first is selected.
    QStringList nameFilters;
    /// The name field.
    QString name;
    /// Where it opens; the file system's bytes.
    std::optional<std::string> folder;
    /// Added to a name typed without an extension, before the overwrite question.
    QString defaultSuffix;

    friend bool operator==(const SaveFileRequest&, const SaveFileRequest&) = default;
};

class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    /// One folder; `message` titles the dialog, `start` is where it opens.
    /// Nothing when cancelled.
    virtual QCoro::Task<std::optional<std::string>> chooseFolder(QString message, std::optional<std::string> start,
                                                                 QWidget* parent) = 0;
    /// Existing image files of the types the editor loads, several at once, in
    /// the dialog's order; empty when cancelled. Paths are the file system's
    /// bytes, so a name that is not UTF-8 still opens.
    virtual QCoro::Task<std::vector<std::string>> chooseImagesToOpen(QWidget* parent) = 0;
    /// Existing files and folders together, several at once, in the dialog's
    /// order; `prompt` labels the accept button. Empty when cancelled.
    virtual QCoro::Task<std::vector<std::string>> chooseFilesAndFolders(QString prompt, QWidget* parent) = 0;
    /// One file to write, new or existing (the dialog asks before replacing
    /// one, and may create folders). Window-modal on `parent`, application-modal
    /// without. Nothing when cancelled.
    virtual QCoro::Task<std::optional<std::string>> chooseSaveFile(SaveFileRequest request, QWidget* parent) = 0;
};

class QtFileDialogs final : public FileDialogs {
public:
    /// The name filter of the open dialog: the image types the loader accepts.
    static QString imageNameFilter();

    QCoro::Task<std::optional<std::string>> chooseFolder(QString message, std::optional<std::string> start,
                                                         QWidget* parent) override;
    QCoro::Task<std::vector<std::string>> chooseImagesToOpen(QWidget* parent) override;
    QCoro::Task<std::vector<std::string>> chooseFilesAndFolders(QString prompt, QWidget* parent) override;
    QCoro::Task<std::optional<std::string>> chooseSaveFile(SaveFileRequest request, QWidget* parent) override;
};

} // namespace tavrelo::app
