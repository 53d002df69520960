// Export: the flattened capture saved through a dialog, copied, or written as
// a private PNG for dragging; revealing the capture's file; the zoom
// percentage. Rendering, encoding and writing run on pool threads, so the
// window stays responsive while a large capture is flattened and encoded;
// only the tab the image was rendered from is marked exported, and only while
// its document is still the one rendered.

#include "Editor/EditorModel.h"

#include "Platform/Clipboard.h"
#include "Platform/FileDialogs.h"
#include "Async/MemoryReturn.h"
#include "Async/ThreadPool.h"
#include "Editor/EditorExport.h"
#include "Foundation/MainThread.h"
#include "Foundation/Paths.h"
#include "Files/AtomicReplace.h"
#include "Persistence/PrivateDirectory.h"
#include "Preferences/PreferencesModel.h"
#include "ImageProcessing/ImageExporter.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <cmath>
#include <filesystem>

namespace tavrelo::app {

using EditorExport::ClipboardImage;

std::optional<EditorModel::ExportSource> EditorModel::exportSource() const {
    const EditorTab* selected = selectedTab();
    const QImage image = currentImage();
    const AnnotationSession* s = currentSession();
    if (!selected || image.isNull() || !s) return std::nullopt;
    return ExportSource{selected->id(), image, s->document(),
                        EditorExport::baseName(selected->record.original().path())};
}

QCoro::Task<std::optional<QImage>> EditorModel::renderForExport(const ExportSource& source) {
    QPointer<EditorModel> self(this);
    // Each pool job is named before it is awaited: GCC 12 mishandles a lambda
    // made inside the co_await expression.
    auto work = [render = services_.render, image = source.image, document = source.document] {
        return render(image, document);
    };
    auto rendered = co_await runInThreadPool(std::move(work));
    if (!self) co_return std::nullopt;
    if (!rendered) {
        setErrorMessage(tr("The image could not be rendered."));
        co_return std::nullopt;
    }
    co_return std::move(*rendered);
}

void EditorModel::markExported(const Uuid& tabID, const AnnotationDocument& exported) {
    const auto it = sessions_.find(tabID);
    // Marking a changed document would hide unexported work from the drafts' protection.
    if (it == sessions_.end() || !(it->second.session.document() == exported)) return;
    editTab(tabID, [](AnnotationSession& s) { s.markExported(); });
}

void EditorModel::saveResult(QWidget* window) {
    assertMainThread();
    auto source = exportSource();
    if (!source) return;
    (void)saveChosen(std::move(*source), window);
}

QCoro::Task<void> EditorModel::saveChosen(ExportSource source, QWidget* window) {
    QPointer<EditorModel> self(this);
    QPointer<QWidget> parent(window);
    // Rendered before the dialog opens: what is saved is what was shown then.
    const std::optional<QImage> rendered = co_await renderForExport(source);
    if (!rendered || !tab(source.tab)) co_return;

    const auto& destination = preferences_.preferences().destinationFolder;
    SaveFileRequest request{
        .title = tr("Choose the format with the file extension: .png, .jpg or .heic."),
        .nameFilters = EditorExport::saveNameFilters(services_.encodableFormats()),
        .name = EditorExport::proposedSaveName(source.baseName),
        .folder =
            destination ? destination->path() : paths::deletingLastComponent(tab(source.tab)->record.original().path()),
        .defaultSuffix = QStringLiteral("png"),
    };
    const std::shared_ptr<FileDialogs> dialogs = services_.fileDialogs;
    const std::optional<std::string> chosen = co_await dialogs->chooseSaveFile(std::move(request), parent.data());
    if (!self || !chosen) co_return;

    const EditorExport::SaveTarget target = EditorExport::saveTarget(*chosen);
    auto write = [image = *rendered, target, encodable = services_.encodableFormats()] {
        const auto bytes = EditorExport::encode(image, {target.format}, encodable).front();
        return bytes && ImageExporter::write(*bytes, target.path, target.overwrite).hasValue();
    };
    const bool saved = co_await runInThreadPool(std::move(write));
    returnFreeMemorySoon();
    if (!self) co_return;
    if (!saved) {
        setErrorMessage(tr("The image could not be saved."));
        co_return;
    }
    markExported(source.tab, source.document);
}

QCoro::Task<bool> EditorModel::copyResult() {
    assertMainThread();
    QPointer<EditorModel> self(this);
    const auto source = exportSource();
    if (!source) co_return false;
    std::optional<QImage> rendered = co_await renderForExport(*source);
    if (!rendered) co_return false;
    // The clipboard's bytes are made, and the flattened image and the encoder's
    // buffers freed, on the pool thread: copying and freeing tens of megabytes
    // on the main thread would stall the window for a frame or more.
    auto encode = [image = std::move(*rendered), encodable = services_.encodableFormats()]() mutable {
        ClipboardImage bytes = EditorExport::clipboardImage(image, encodable);
        image = QImage();
        return bytes;
    };
    rendered.reset();
    ClipboardImage bytes = co_await runInThreadPool(std::move(encode));
    if (!self || bytes.png.isEmpty()) co_return false;
    // One item: PNG first, then TIFF where it encoded (Qt writes no TIFF itself).
    // The mime data shares the arrays' bytes; nothing is copied here.
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), bytes.png);
    if (!bytes.tiff.isEmpty()) data->setData(QStringLiteral("image/tiff"), bytes.tiff);
    services_.clipboard.setMimeData(data);
    markExported(source->tab, source->document);
    returnFreeMemorySoon();
    co_return true;
}

QCoro::Task<std::optional<std::string>> EditorModel::dragFileURL() {
    assertMainThread();
    QPointer<EditorModel> self(this);
    const auto source = exportSource();
    if (!source) co_return std::nullopt;
    const std::optional<QImage> rendered = co_await renderForExport(*source);
    if (!rendered || !tab(source->tab)) co_return std::nullopt;
    auto write = [image = *rendered, encodable = services_.encodableFormats(), files = services_.temporaryFiles,
                  name = source->baseName + ".png"]() -> std::optional<std::string> {
        const auto png = EditorExport::encode(image, {ImageFormat::png}, encodable).front();
        if (!png) return std::nullopt;
        files.sweep(dragFolderPrefix, dragFolderLifetime);
        const auto base = files.folder();
        if (!base) return std::nullopt;
        const std::string folder =
            paths::appendComponent(*base, std::string(dragFolderPrefix) + Uuid::random().toString());
        if (!preparePrivateDirectory(folder)) return std::nullopt;
        const std::string file = paths::appendComponent(folder, name);
        // Private to the user: the default mode of a new file here is 0600.
        if (!atomicReplace(file, *png)) return std::nullopt;
        return file;
    };
    auto file = co_await runInThreadPool(std::move(write));
    returnFreeMemorySoon();
    co_return file;
}

void EditorModel::revealCurrentInFileManager() {
    assertMainThread();
    const EditorTab* selected = selectedTab();
    if (!selected) return;
    const std::string& path = selected->record.original().path();
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) return;
    services_.reveal(QFile::decodeName(QByteArray::fromStdString(path)));
}

void EditorModel::reportZoom(double magnification) {
    assertMainThread();
    const std::int64_t percent = std::llround(magnification * 100);
    if (percent == zoomPercent_) return;
    zoomPercent_ = percent;
    Q_EMIT zoomPercentChanged();
}

} // namespace tavrelo::app
