// What the editor's exports cost on a 5120×2880 screenshot-like capture with
// 200 annotations, driven through the model: save (from the dialog's answer
// to the written file), copy and drag, each with the longest stall of the
// main thread while it ran (the lateness of a 1 ms repeating timer, up to the
// end of the continuation that finishes the work), and the
// stages alone (render, PNG, TIFF, atomic write). The peer, in the same run:
// the rendered image stored once in libvips' own format, then
// `vips copy flat.v out.png`. Goals: our encode + write within 1.25 times the
// peer, and no main-thread stall over 16 ms.
//
//   ./build/bench/bench_editor_export
#include "EditorBench.h"

#include "Platform/FileDialogs.h"
#include "Async/Sleeper.h"
#include "Editor/EditorExport.h"
#include "ImageProcessing/VipsQImage.h"
#include "Persistence/DraftStore.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "Preferences/PreferencesModel.h"
#include "Rendering/AnnotationRenderer.h"
#include "ImageProcessing/ImageExporter.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>
#include <QProcess>
#include <QTimer>

#include <cstdio>

using namespace tavrelo;

namespace {

constexpr int width = 5120;
constexpr int height = 2880;

/// Answers every save dialog with one path.
class AnsweringDialogs final : public app::FileDialogs {
public:
    explicit AnsweringDialogs(std::string path) : path_(std::move(path)) {}
    QCoro::Task<std::optional<std::string>> chooseFolder(QString, std::optional<std::string>, QWidget*) override {
        co_return std::nullopt;
    }
    QCoro::Task<std::vector<std::string>> chooseImagesToOpen(QWidget*) override { co_return {}; }
    QCoro::Task<std::vector<std::string>> chooseFilesAndFolders(QString, QWidget*) override { co_return {}; }
    QCoro::Task<std::optional<std::string>> chooseSaveFile(app::SaveFileRequest, QWidget*) override {
        answered.start();
        co_return path_;
    }
    QElapsedTimer answered;

private:
    std::string path_;
};

/// Window contents with text-like rows, so the PNG compresses as screenshots do.
QImage screenshotLike() {
    QImage image(width, height, QImage::Format_RGBX8888);
    image.fill(QColor(246, 246, 246));
    QPainter painter(&image);
    for (int y = 40; y < height; y += 28)
        for (int x = 60; x < width - 200; x += 180 + (y % 7) * 11)
            painter.fillRect(x, y, 90 + (x % 5) * 13, 12, QColor(40 + x % 90, 40, 60 + y % 100));
    return image;
}

/// The longest lateness of a 1 ms repeating timer while it runs, the time
/// from its last tick to stop() included: the continuation that finishes the
/// work runs after the last tick, and stop() comes right after it.
class StallMeter {
public:
    StallMeter() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double gap = clock_.nsecsElapsed() / 1e6;
            clock_.restart();
            longest_ = std::max(longest_, gap - 1);
        });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        timer_.start();
    }
    double stop() {
        timer_.stop();
        return std::max(longest_, clock_.nsecsElapsed() / 1e6 - 1);
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double longest_ = 0;
};

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

template <class F> double timed(F&& work) {
    QElapsedTimer t;
    t.start();
    work();
    return seconds(t);
}

} // namespace

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    bench::ScratchFolder folder;
    TimerSleeper sleeper;
    const CaptureRecord record = bench::captureOf(folder.file("shot.png"), 100);
    auto drafts = makeActor<DraftStore>(folder.file("Drafts"));
    const AnnotationDocument document = bench::busyDocument(Size{width, height});
    (void)drafts->saveImmediately(AnnotationDraft{document, std::nullopt}, record.id());
    PreferencesModel preferences{
        std::make_shared<UserDefaultsPreferencesStore>(std::make_shared<MemoryDefaultsDomain>())};
    const QImage source = screenshotLike();
    const std::string savedPath = folder.file("saved.png");
    auto dialogs = std::make_shared<AnsweringDialogs>(savedPath);
    bench::RealEditorPieces pieces;
    app::EditorServices services{
        .sleeper = sleeper,
        .images = {[source](const StoredFileReference&) -> std::optional<QImage> { return source; },
                   [](const StoredFileReference&, int) -> std::optional<QImage> { return std::nullopt; }},
        .thumbnailPool = app::EditorServices::makeThumbnailPool(),
        .fileDialogs = dialogs,
        .bookmarks = nullptr,
        .recognition = pieces.recognition,
        .clipboard = pieces.clipboard,
        .temporaryFiles = app::PrivateTemporaryFiles(folder.file("Private")),
    };
    auto model =
        std::make_unique<app::EditorModel>(std::make_shared<bench::MemoryHistory>(std::vector<CaptureRecord>{record}),
                                           drafts, preferences, std::move(services));
    model->windowDidShow();
    (void)model->reloadTabs();
    bench::spinUntil([&] { return model->currentSession() != nullptr; });
    const std::set<ImageFormat>& encodable = app::encodableImageFormats();

    // The stages alone.
    std::optional<QImage> rendered;
    const double render = timed([&] { rendered = *AnnotationRenderer::render(source, document); });
    std::optional<std::string> png;
    const double encodePng =
        timed([&] { png = app::EditorExport::encode(*rendered, {ImageFormat::png}, encodable)[0]; });
    const double encodeTiff =
        timed([&] { (void)app::EditorExport::encode(*rendered, {ImageFormat::tiff}, encodable); });
    const double write = timed([&] { (void)ImageExporter::write(*png, folder.file("stage.png"), true); });

    StallMeter stalls;
    // Save: from the dialog's answer until the tab is marked exported.
    QElapsedTimer total;
    total.start();
    stalls.start();
    model->saveResult(nullptr);
    bench::spinUntil([&] { return !model->hasUnexportedChanges(record.id()) || model->errorMessage(); });
    const double saveStall = stalls.stop();
    const double saveAll = seconds(total);
    const double saveAfterDialog = seconds(dialogs->answered);

    stalls.start();
    total.restart();
    bool copied = false;
    bool copyDone = false;
    auto copy = [&]() -> QCoro::Task<void> {
        copied = co_await model->copyResult();
        copyDone = true;
    };
    (void)copy();
    bench::spinUntil([&] { return copyDone; });
    const double copyAll = seconds(total);
    const double copyStall = stalls.stop();

    stalls.start();
    total.restart();
    std::optional<std::string> dragged;
    bool dragDone = false;
    auto drag = [&]() -> QCoro::Task<void> {
        dragged = co_await model->dragFileURL();
        dragDone = true;
    };
    (void)drag();
    bench::spinUntil([&] { return dragDone; });
    const double dragAll = seconds(total);
    const double dragStall = stalls.stop();

    // The peer: libvips' own format to PNG with the vips command.
    const std::string flat = folder.file("flat.v");
    fromQImage(*rendered).write_to_file(flat.c_str());
    double peer = -1;
    peer = timed([&] {
        QProcess vips;
        vips.start("vips", {"copy", QString::fromStdString(flat), QString::fromStdString(folder.file("out.png"))});
        vips.waitForFinished(-1);
        if (vips.exitCode() != 0) peer = -1;
    });

    std::printf("stages: render %.3f s, PNG %.3f s (%zu bytes), TIFF %.3f s, atomic write %.3f s\n", render, encodePng,
                png ? png->size() : 0, encodeTiff, write);
    std::printf("save: %.3f s from the call, %.3f s from the dialog's answer; longest stall %.1f ms\n", saveAll,
                saveAfterDialog, saveStall);
    std::printf("copy: %.3f s (%s); longest stall %.1f ms\n", copyAll, copied ? "written" : "failed", copyStall);
    std::printf("drag: %.3f s (%s); longest stall %.1f ms\n", dragAll, dragged ? "written" : "failed", dragStall);
    std::printf("peer: vips copy flat.v out.png %.3f s; ours encode + write %.3f s (%.2f times)\n", peer,
                encodePng + write, (encodePng + write) / peer);
    model.reset();
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    return 0;
}
