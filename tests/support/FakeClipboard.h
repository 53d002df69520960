#pragma once
// Keeps what the code under test puts on the clipboard, in order, without
// touching the application's clipboard.

#include "Platform/Clipboard.h"

#include <QMimeData>

#include <memory>
#include <vector>

namespace tavrelo::test {

class FakeClipboard final : public app::Clipboard {
public:
    std::vector<QString> texts;
    /// Every content set, the newest last (texts included, as text/plain).
    std::vector<std::unique_ptr<QMimeData>> contents;
    std::vector<QString> copiedFiles;
    /// What copyImageFile answers; true copies the file's real forms.
    bool acceptFiles = true;
    /// False: an accepted file is taken as copied without being read, for
    /// runs that time the capture path rather than the clipboard's decode.
    bool decodeFiles = true;

    void setText(const QString& text) override {
        texts.push_back(text);
        auto data = std::make_unique<QMimeData>();
        data->setText(text);
        contents.push_back(std::move(data));
    }
    void setMimeData(QMimeData* data) override { contents.emplace_back(data); }
    bool copyImageFile(const QString& path) override {
        copiedFiles.push_back(path);
        if (!acceptFiles) return false;
        if (!decodeFiles) return true;
        QMimeData* data = imageFileData(path);
        if (!data) return false;
        setMimeData(data);
        return true;
    }
    const QMimeData* current() const { return contents.empty() ? nullptr : contents.back().get(); }
    /// Empties it, as a cleared clipboard, and forgets what it was given.
    void clear() {
        texts.clear();
        contents.clear();
        copiedFiles.clear();
    }
    /// The current content's plain text; empty when nothing was set.
    QString text() const { return current() ? current()->text() : QString(); }
};

} // namespace tavrelo::test
