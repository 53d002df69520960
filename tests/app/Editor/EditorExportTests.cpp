/*
 * Checks how an edited capture leaves the editor: saved through the file dialog, copied to the
 * clipboard or dragged out as a temporary file, with zoom reporting and revealing the capture at
 * the end. Most tests drive the model through Edited, whose tab starts with unexported changes,
 * and then ask whether the export cleared that state. saveResult returns before its work is done,
 * so a test has to pump idle rounds before it looks at dialogs, errors or files; copies and drags
 * are awaited with runUntilDone. Results come from the fake dialogs and clipboard and from real
 * files in the harness's temporary folder.
 */
#include "EditorModelHarness.h"

#include "Editor/EditorExport.h"
#include "Foundation/Paths.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QSignalSpy>

#include <fstream>
#include <sys/stat.h>
#include <utime.h>

namespace tavrelo::test {
namespace {

using app::EditorExport::SaveTarget;

// A file that cannot be opened reads as an empty string, so a missing export shows up as a failed
// comparison, or as an exception from substr when the offset lies past the end.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// The mask drops the file type bits but keeps the set-ID and sticky bits, so a comparison with
// 0700 is exact. A failed stat gives 0.
mode_t modeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mode & 07777;
}

/// One loaded capture with an unexported rectangle.
struct Edited : EditorHarness {
    // Initialised after the harness base, so the model exists, and before the constructor body, so
    // the rectangle lands in a loaded tab.
    CaptureRecord tab = loadedCapture(10, 64, 48);
    Edited() { addRectangle(); }
    bool unexported() const { return model->hasUnexportedChanges(tab.id()); }
    /// Saves with the dialog answering `chosen`, and waits until the write is done.
    void save(const std::string& chosen) {
        // The answer has to be queued before the dialog opens, because an empty script cancels it.
        dialogs->saveAnswers.push_back(chosen);
        model->saveResult(nullptr);
        settleExport();
    }
    /// Render, dialog and write each take a round of pool work and queued resumptions.
    void settleExport() {
        for (int i = 0; i < 3; ++i) idle();
    }
};

TEST(EditorExport, TheChosenNameDecidesTheFormatAndAnUnknownOneGetsPngAdded) {
    // The last field is true when the chosen name is used as it stands and false when .png was
    // added. A dot in a folder name or at the start of the file name makes no extension: /d.png/a
    // becomes /d.png/a.png and /d/.png becomes /d/.png.png.
    const std::vector<std::pair<std::string, SaveTarget>> cases = {
        {"/d/a.png", {ImageFormat::png, "/d/a.png", true}},
        {"/d/a.JPEG", {ImageFormat::jpeg, "/d/a.JPEG", true}},
        {"/d/a.jpg", {ImageFormat::jpeg, "/d/a.jpg", true}},
        {"/d/a.webp", {ImageFormat::webp, "/d/a.webp", true}},
        {"/d/a.heic", {ImageFormat::heic, "/d/a.heic", true}},
        {"/d/a.tif", {ImageFormat::tiff, "/d/a.tif", true}},
        {"/d/a.TIFF", {ImageFormat::tiff, "/d/a.TIFF", true}},
        {"/d/a.b.c.png", {ImageFormat::png, "/d/a.b.c.png", true}},
        {"/d/a", {ImageFormat::png, "/d/a.png", false}},
        {"/d/a.bmp", {ImageFormat::png, "/d/a.bmp.png", false}},
        {"/d.png/a", {ImageFormat::png, "/d.png/a.png", false}},
        {"/d/.png", {ImageFormat::png, "/d/.png.png", false}},
    };
    for (const auto& [chosen, target] : cases) EXPECT_EQ(app::EditorExport::saveTarget(chosen), target) << chosen;
}

TEST(EditorExport, TheSaveDialogOffersTheEncodableFormatsTheNameAndTheFolder) {
    Edited h;
    h.encodable = {ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp, ImageFormat::tiff};
    h.model = h.makeModel();
    h.reload();
    h.selectLoaded(h.tab.id());
    h.model->saveResult(nullptr);
    // One round is enough to finish the render and ask the dialog. No answer is scripted, so the
    // dialog cancels and no file is written.
    h.idle();
    ASSERT_EQ(h.dialogs->saveRequests.size(), 1u);
    const app::SaveFileRequest& first = h.dialogs->saveRequests[0];
    // WebP and TIFF are encodable here yet get no filter of their own, while HEIC gets one below
    // once it joins the set.
    EXPECT_EQ(first.nameFilters, QStringList({"PNG image (*.png)", "JPEG image (*.jpg *.jpeg)"}));
    EXPECT_EQ(first.name, QStringLiteral("shot-10.000000 edited.png"));
    EXPECT_EQ(first.folder, h.dir.path());
    EXPECT_EQ(first.defaultSuffix, QStringLiteral("png"));
    EXPECT_EQ(first.title, QStringLiteral("Choose the format with the file extension: .png, .jpg or .heic."));

    h.encodable.insert(ImageFormat::heic);
    h.model = h.makeModel();
    h.reload();
    h.selectLoaded(h.tab.id());
    // Changed after the model was made, so the model has to pick up the folder during its
    // lifetime.
    h.preferences.update([](AppPreferences& p) { p.destinationFolder = StoredFileReference("/somewhere/else"); });
    h.model->saveResult(nullptr);
    h.idle();
    ASSERT_EQ(h.dialogs->saveRequests.size(), 2u);
    EXPECT_EQ(h.dialogs->saveRequests[1].nameFilters,
              QStringList({"PNG image (*.png)", "JPEG image (*.jpg *.jpeg)", "HEIC image (*.heic)"}));
    EXPECT_EQ(h.dialogs->saveRequests[1].folder, std::string("/somewhere/else"));
}

TEST(EditorExport, ACancelledDialogOrAFailedWriteLeavesTheTabUnexported) {
    Edited h;
    h.model->saveResult(nullptr); // the empty script cancels
    h.settleExport();
    EXPECT_EQ(h.dialogs->saveRequests.size(), 1u);
    EXPECT_TRUE(h.unexported());
    EXPECT_FALSE(h.model->errorMessage());

    // The folder "missing" does not exist, so the write fails after the dialog has answered.
    // Unlike the cancel above, this has to leave a message.
    h.save(h.dir.file("missing/a.png"));
    EXPECT_EQ(h.model->errorMessage(), QStringLiteral("The image could not be saved."));
    EXPECT_TRUE(h.unexported());
}

TEST(EditorExport, ARenderFailureSaysSoAndOpensNoDialog) {
    Edited h;
    h.renderFails = true;
    h.model = h.makeModel();
    h.reload();
    h.selectLoaded(h.tab.id());
    h.model->saveResult(nullptr);
    h.idle();
    // Rendering comes before the dialog, so a failure has to end the save without asking for a
    // name.
    EXPECT_TRUE(h.dialogs->saveRequests.empty());
    EXPECT_EQ(h.model->errorMessage(), QStringLiteral("The image could not be rendered."));
    EXPECT_FALSE(runUntilDone(h.model->copyResult()));
    EXPECT_FALSE(runUntilDone(h.model->dragFileURL()));
}

TEST(EditorExport, AnEditWhileTheDialogIsOpenIsNotMarkedExported) {
    Edited h;
    h.dialogs->holdSave();
    h.dialogs->saveAnswers.push_back(h.dir.file("b.png"));
    h.model->saveResult(nullptr);
    ASSERT_TRUE(runUntil([&] { return h.dialogs->saveRequests.size() == 1; }));
    // The image was rendered before the dialog opened, so the file lacks this rectangle. Marking
    // the tab exported on the answer would hide an edit that was never written.
    h.addRectangle(Rect(1, 1, 5, 5));
    h.dialogs->answerSave();
    h.settleExport();
    EXPECT_TRUE(exists(h.dir.file("b.png")));
    EXPECT_FALSE(h.model->errorMessage());
    EXPECT_TRUE(h.unexported());
}

TEST(EditorExport, EditorExportWritesFilesInTheFormatTheirNamesSay) {
    Edited h;
    // The lengths are explicit because the TIFF signature ends in a zero byte, which a plain C
    // string constructor would cut off.
    const std::string png("\x89PNG", 4), jpeg("\xFF\xD8\xFF", 3), tiff("II*\0", 4);
    struct Case {
        std::string chosen;
        std::string written;
        std::string magic;
        std::size_t magicAt = 0;
    };
    // WebP and HEIC signatures do not start the file: WEBP follows the four bytes of RIFF and a
    // four-byte size, and ftyp follows a four-byte box size.
    std::vector<Case> cases = {
        {"a.png", "a.png", png},  {"a.JPEG", "a.JPEG", jpeg}, {"a.webp", "a.webp", "WEBP", 8},
        {"a.tif", "a.tif", tiff}, {"c", "c.png", png},        {"a.bmp", "a.bmp.png", png},
    };
    if (h.encodable.contains(ImageFormat::heic)) cases.push_back({"a.heic", "a.heic", "ftyp", 4});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.chosen);
        // The previous round's save marked the tab exported, so each round needs a fresh edit for
        // the final check to mean anything.
        h.addRectangle(Rect(2, 2, 8, 8));
        ASSERT_TRUE(h.unexported());
        h.save(h.dir.file(c.chosen));
        EXPECT_FALSE(h.model->errorMessage());
        EXPECT_EQ(readFile(h.dir.file(c.written)).substr(c.magicAt, c.magic.size()), c.magic);
        EXPECT_FALSE(h.unexported());
    }
    // A name without a format of its own never replaces a file: a numbered one is written.
    const std::string before = readFile(h.dir.file("a.bmp.png"));
    h.addRectangle(Rect(3, 3, 8, 8));
    // The loop already made a.bmp.png from this same answer. The target is therefore taken, and
    // the new image goes to a.bmp-1.png.
    h.save(h.dir.file("a.bmp"));
    EXPECT_EQ(readFile(h.dir.file("a.bmp.png")), before);
    EXPECT_EQ(readFile(h.dir.file("a.bmp-1.png")).substr(0, 4), png);
}

TEST(EditorExport, ACopyPutsPngThenTiffOnTheClipboardAndMarksTheTab) {
    Edited h;
    h.clipboard.setText("earlier");
    // The bytes are exactly the encoder's, of the flattened image.
    const auto flattened = AnnotationRenderer::render(h.model->currentImage(), h.model->currentSession()->document());
    ASSERT_TRUE(flattened.hasValue());
    // The results line up with the requested formats: entry 0 is PNG and entry 1 is TIFF, which is
    // looked at only when TIFF is encodable.
    const auto encoded =
        app::EditorExport::encode(*flattened, {ImageFormat::png, ImageFormat::tiff}, h.encodable);
    ASSERT_TRUE(encoded[0]);
    EXPECT_TRUE(runUntilDone(h.model->copyResult()));
    const QMimeData* data = h.clipboard.current();
    ASSERT_NE(data, nullptr);
    QStringList expected{"image/png"};
    if (h.encodable.contains(ImageFormat::tiff)) expected << "image/tiff";
    // Comparing the whole list checks the order and also that the earlier text is gone.
    EXPECT_EQ(data->formats(), expected);
    EXPECT_EQ(QImage::fromData(data->data("image/png"), "PNG").size(), QSize(64, 48));
    EXPECT_EQ(data->data("image/png").toStdString(), *encoded[0]);
    if (h.encodable.contains(ImageFormat::tiff)) {
        ASSERT_TRUE(encoded[1]);
        EXPECT_EQ(data->data("image/tiff").toStdString(), *encoded[1]);
    }
    EXPECT_FALSE(h.unexported());
}

TEST(EditorExport, EachDragWritesAPrivateFileInItsOwnFolderAndSweepsDayOldOnes) {
    Edited h;
    const std::string temporary = h.privateRoot + "/Temporary";
    // mkdir fails on an existing folder, so this also shows that loading and editing a tab has not
    // created the private root.
    ASSERT_EQ(::mkdir(h.privateRoot.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(temporary.c_str(), 0700), 0);
    const std::string old = temporary + "/TavreloDrag-OLD";
    const std::string recent = temporary + "/TavreloDrag-RECENT";
    ASSERT_EQ(::mkdir(old.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(recent.c_str(), 0700), 0);
    // The assertion inside leaves just this lambda when it fails; the test itself goes on.
    const auto setAge = [](const std::string& path, time_t seconds) {
        const time_t when = ::time(nullptr) - seconds;
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    };
    setAge(old, 2 * 24 * 3600);
    setAge(recent, 60);

    std::vector<std::string> files;
    for (int i = 0; i < 2; ++i) {
        const auto file = runUntilDone(h.model->dragFileURL());
        ASSERT_TRUE(file);
        files.push_back(*file);
    }
    // Checked after both drags, so the second drag's sweep must have spared the first one's
    // folder. The files can share a name because their folders differ.
    for (const std::string& file : files) {
        const std::string folder = paths::deletingLastComponent(file);
        EXPECT_EQ(paths::deletingLastComponent(folder), temporary);
        EXPECT_EQ(paths::lastComponent(folder).rfind("TavreloDrag-", 0), 0u);
        EXPECT_EQ(paths::lastComponent(file), "shot-10.000000.png");
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(file), 0600u);
        EXPECT_EQ(QImage(QString::fromStdString(file)).size(), QSize(64, 48));
    }
    EXPECT_NE(paths::deletingLastComponent(files[0]), paths::deletingLastComponent(files[1]));
    EXPECT_FALSE(exists(old));
    EXPECT_TRUE(exists(recent));
    // Unlike a save or a copy, handing out a drag file does not count as an export.
    EXPECT_TRUE(h.unexported());
}

TEST(EditorExport, ZoomIsAWholePercentageToldOnlyWhenItChanges) {
    EditorHarness h;
    QSignalSpy changed(h.model.get(), &app::EditorModel::zoomPercentChanged);
    // 0.125 is 12.5 percent and rounds up to 13, while 0.333 rounds down to 33. The last case
    // returns to 13 from 100, so it counts as a change and makes four signals; repeating it below
    // adds none.
    const std::vector<std::pair<double, std::int64_t>> cases = {{0.125, 13}, {0.333, 33}, {1, 100}, {0.125, 13}};
    for (const auto& [magnification, percent] : cases) {
        h.model->reportZoom(magnification);
        EXPECT_EQ(h.model->zoomPercent(), percent) << magnification;
    }
    EXPECT_EQ(changed.count(), 4);
    h.model->reportZoom(0.125);
    EXPECT_EQ(changed.count(), 4);
}

TEST(EditorExport, RevealShowsTheCaptureFileOnlyWhileItIsThere) {
    Edited h;
    const std::string path = h.tab.original().path();
    h.model->revealCurrentInFileManager();
    EXPECT_TRUE(h.revealed.empty());
    // The harness registered this path only with the fake images, so nothing was on disk until
    // now. The temporary stream closes at the end of the statement, before the next call looks for
    // the file.
    std::ofstream(path) << "x";
    h.model->revealCurrentInFileManager();
    EXPECT_EQ(h.revealed, std::vector<QString>{QString::fromStdString(path)});
}

} // namespace
} // namespace tavrelo::test
