// The window over the real enumerator, engine and batch service, driven as a
// user does: a folder dropped in, the options set with the mouse and the
// keyboard, Return.
#include "app/Converter/MixedFolder.h"
#include "app/Converter/Views/ConverterViewsHarness.h"

#include "Converter/Views/ConverterOptionsView.h"
#include "Converter/Views/ConverterTopBar.h"
#include "Converter/Views/ListFooter.h"
#include "ImageProcessing/ImageCodecCapabilities.h"
#include "ImageProcessing/NativeImageEngine.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/SegmentedControl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <unistd.h>

namespace tavrelo::test {
namespace {

using app::ConverterTableModel;
using Kind = app::ConverterModel::RowStatus::Kind;

// Swaps the harness's scripted model for one that converts real files, while the dialogs, clock,
// sleeper and settings store stay the harness's own. Tests call makeRealModel before show, so that
// the view is built over the real model. The helpers then act as a user would, by typing, choosing
// and pressing Return. An ASSERT that fails inside a helper leaves that helper, not the test that
// called it.
class ConverterViewRealFiles : public ConverterViewTest {
protected:
    /// The model over the machine's engine, enumerator and batch service, with the fake dialogs.
    void makeRealModel() {
        app::ConverterModel::Services services;
        services.engine = std::make_shared<NativeImageEngine>(ImageCodecCapabilities::current());
        services.fileDialogs = h.dialogs;
        services.clock = h.clock;
        services.sleeper = h.sleeper;
        h.model = std::make_unique<app::ConverterModel>(std::move(services), h.defaults);
    }
    // Works key by key so that the field's own handling of input runs. The field keeps the focus
    // afterwards; typing into the next one is what takes it away.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    void choose(QComboBox* combo, const QString& text) {
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so it is emitted by hand.
        Q_EMIT combo->activated(index);
    }
    /// Return in the window, as the user presses it; waits for the run's end.
    void convertWithReturn() {
        activate();
        // The key goes to the widget with the focus, or to the window when there is none, so the
        // caller's last focus decides which widget sees Return first.
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : view.get(), Qt::Key_Return);
        // Checked without waiting: the run must have begun by the time the key press returns. Its
        // end is waited for with a long limit, as real images are decoded and encoded.
        ASSERT_TRUE(h.model->isRunning());
        ASSERT_TRUE(runUntil([&] { return !h.model->isRunning(); }, std::chrono::seconds(60)));
    }
};

TEST_F(ConverterViewRealFiles, AMixedFolderDroppedInConvertsToJpegInsideTheChosenFolder) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    const TempDir dir;
    const MixedFolder mixed(dir);
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);

    makeRealModel();
    show();

    EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(mixed.in))}));
    // Four rows come from six files: notes.txt is counted as skipped in the footer, and
    // .hidden.png is neither listed nor counted. notimage.png is listed despite its text content
    // and fails only when converted.
    ASSERT_TRUE(runUntil([&] { return !h.model->isEnumerating() && h.model->rows().size() == 4; }));

    app::ConverterOptionsView* o = view->options();
    o->formatControl()->segment(1)->click();
    ASSERT_EQ(h.model->settings().format, ImageFormat::jpeg);
    choose(o->resizeCombo(), "Fit inside");
    type(o->widthField(), "1920");
    type(o->heightField(), "1080");
    choose(o->destinationCombo(), "Chosen folder");
    // The fake dialog's answer is queued before the click that asks for it.
    h.dialogs->folderAnswers.push_back(out);
    o->chooseFolderButton()->click();
    ASSERT_TRUE(runUntil([&] { return h.model->outputFolderURL() == out; }));
    // Takes the focus off the folder button, because convertWithReturn sends the key to whatever
    // has it.
    o->widthField()->setFocus();
    convertWithReturn();

    const auto* table = view->tableModel();
    // Keyed by file name, so the checks do not depend on the order in which the folder was read.
    std::map<std::string, QString> tips;
    for (int r = 0; r < table->rowCount(); ++r) {
        const auto& row = h.model->rows()[std::size_t(r)];
        const std::string name = std::filesystem::path(row.item.url).filename().string();
        tips[name] = table->index(r, ConverterTableModel::result).data(Qt::ToolTipRole).toString();
        EXPECT_EQ(row.status.kind, name == "notimage.png" ? Kind::failed : Kind::done) << name;
    }
    EXPECT_EQ(tips["wide.png"], "wide.jpg");
    EXPECT_EQ(tips["photo.jpg"], "photo.jpg") << "written into the chosen folder, beside no original";
    EXPECT_EQ(tips["small.webp"], "small.jpg");
    EXPECT_EQ(tips["notimage.png"], "The file is not a readable image.");
    EXPECT_EQ(view->footer()->countLabel()->text(), app::ConverterTexts::footerCount(4, h.model->totalBytes()));
    EXPECT_EQ(view->footer()->noteLabel()->text(), "Skipped (not images): 1");
    EXPECT_EQ(view->topBar()->summaryText()->countsLabel()->text(), "3 converted, 1 failed");

    // The output keeps the dropped folder's name and its subfolder: in/sub/small.webp becomes
    // out/in/sub/small.jpg.
    const vips::VImage wide = vips::VImage::new_from_file((out + "/in/wide.jpg").c_str());
    // 2400 × 1600 into 1920 × 1080 allows factors of 0.8 and 0.675; the smaller one gives 1620 ×
    // 1080.
    EXPECT_EQ(wide.width(), 1620);
    EXPECT_EQ(wide.height(), 1080);
    const auto pixel = pixelAt(wide, 800, 500);
    // The source's green is 30 at alpha 128. Over white that gives about 30 × 0.5 + 255 × 0.5 =
    // 142, over black about 15, so 110 tells them apart even after JPEG loss.
    EXPECT_GT(pixel[1], 110) << "composited on white, not on black";
    const vips::VImage photo = vips::VImage::new_from_file((out + "/in/photo.jpg").c_str());
    // Orientation 6 turns the stored 1200 × 900 into 900 × 1200 before fitting; the height then
    // limits it, 1080 / 1200 = 0.9, which gives 810 × 1080.
    EXPECT_EQ(photo.width(), 810);
    EXPECT_EQ(photo.height(), 1080);
    const vips::VImage small = vips::VImage::new_from_file((out + "/in/sub/small.jpg").c_str());
    // Smaller than the box and enlarging is still off, so the size stays as it was.
    EXPECT_EQ(small.width(), 300);
    EXPECT_EQ(small.height(), 200);
    EXPECT_TRUE(mixed.changed().empty());
    // Read afresh from the store the model was given, which shows that choices made in the
    // controls were saved.
    const app::ConverterSettings stored = app::ConverterSettings::load(*h.defaults);
    EXPECT_EQ(stored.format, ImageFormat::jpeg);
    EXPECT_EQ(stored.resizeKind, app::ResizeKind::fit);
    EXPECT_EQ(stored.resizeWidth, 1920);

    // A width no image can have, enlarging: each image fails as too large.
    choose(o->resizeCombo(), "Maximum width");
    type(o->widthField(), "1000000");
    // Without enlarging, a maximum width above the images' own would leave them at their size and
    // nothing would fail. With it, wide.png would have to become 1,000,000 × 666,667.
    o->upscaleToggle()->click();
    ASSERT_TRUE(h.model->settings().allowUpscaling);
    convertWithReturn();
    for (const auto& row : h.model->rows()) {
        const std::string name = std::filesystem::path(row.item.url).filename().string();
        // The second run takes up the rows already done as well, so their earlier status must give
        // way to the failure.
        ASSERT_EQ(row.status.kind, Kind::failed) << name;
        if (name != "notimage.png") {
            EXPECT_EQ(app::ConverterModel::message(*row.status.error), "The image is too large to convert safely.")
                << name;
        }
    }
}

// Run without privileges (as root every folder is writable).
TEST_F(ConverterViewRealFiles, AFolderThatCannotBeWrittenFailsEveryImageWithItsMessageAsUser) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    const TempDir dir;
    const MixedFolder mixed(dir);
    const std::string out = dir.file("out");
    std::filesystem::create_directories(out);
    namespace fs = std::filesystem;
    // Replaces the mode with read and enter for the owner: the folder can still be listed, but
    // nothing can be created in it.
    fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    // Permission bits do not bind a privileged user, so the test stops here instead of reporting
    // conversions that succeeded.
    ASSERT_NE(::access(out.c_str(), W_OK), 0) << "the folder is writable: running with privileges";

    makeRealModel();
    app::ConverterSettings s = h.model->settings();
    s.useOutputFolder = true;
    s.outputFolderPath = out;
    h.model->setSettings(s);
    show();
    EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(mixed.in))}));
    ASSERT_TRUE(runUntil([&] { return !h.model->isEnumerating() && h.model->rows().size() == 4; }));
    convertWithReturn();

    const auto* table = view->tableModel();
    for (int r = 0; r < table->rowCount(); ++r) {
        const auto& row = h.model->rows()[std::size_t(r)];
        const std::string name = std::filesystem::path(row.item.url).filename().string();
        ASSERT_EQ(row.status.kind, Kind::failed) << name;
        if (name == "notimage.png") continue; // read first or written first: either message is right
        EXPECT_EQ(table->index(r, ConverterTableModel::result).data(Qt::ToolTipRole).toString(),
                  "The output folder is not writable.")
            << name;
    }
    EXPECT_EQ(view->topBar()->summaryText()->countsLabel()->text(), "0 converted, 4 failed");
    // Not even the "in" subfolder may be left behind by the failed run. The read permission kept
    // above is what lets is_empty look inside.
    EXPECT_TRUE(fs::is_empty(out));
    EXPECT_TRUE(mixed.changed().empty());
    fs::permissions(out, fs::perms::owner_all, fs::perm_options::replace);
}

} // namespace
} // namespace tavrelo::test
