/*
 * Drives the converter's options form against a real model on the scripted harness, in both
 * directions: settings put into the model must show in the controls, and clicks, keys and reported
 * colours must land in the model's settings. The fixture settles the engine's outputs and the
 * starting settings before the view exists, then hands out the form inside it. Most checks follow
 * their action directly because the form and the model update each other synchronously; previews
 * and folder choices arrive later and are waited for. Tests that loop over cases tear the view
 * down before replacing the harness.
 */
#include "app/Converter/Views/ConverterViewsHarness.h"

#include "Converter/Views/ConverterOptionsView.h"
#include "UI/ColorPanelBridge.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/SegmentedControl.h"
#include "support/AccessibleTree.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QToolButton>

namespace tavrelo::test {
namespace {

using app::ConverterOptionsView;
using app::ConverterSettings;
using app::ResizeKind;

class OptionsTest : public ConverterViewTest {
protected:
    // Builds engine, model and view in that order, so the form's first display already reflects
    // `change` and `outputs`. Call it once per harness: a second call needs TearDown() and a fresh
    // `h` first, since the view keeps working on `*h.model`.
    ConverterOptionsView& options(const std::function<void(ConverterSettings&)>& change = {},
                                  std::set<ImageFormat> outputs = {ImageFormat::png, ImageFormat::jpeg,
                                                                   ImageFormat::webp}) {
        h.engine = std::make_shared<FakeImageEngine>(outputs);
        h.make();
        if (change) {
            ConverterSettings s = h.model->settings();
            change(s);
            h.model->setSettings(s);
        }
        show();
        return *view->options();
    }
    // Replaces the field's text key by key, so the form sees each intermediate text as an edit of
    // its own. An empty `text` sends no key and leaves the old content selected.
    void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
};

struct VisibilityCase {
    const char* name;
    ImageFormat format;
    bool lossless;
    ResizeKind resize;
    bool folder;
    // Empty when the stored format has no segment to select, as for HEIC and TIFF.
    std::optional<int> segment;
    // lossless, quality, png note, background, webp note, width, height, upscale, folder row, structure
    std::array<bool, 10> rows;
};

using OptionsPanelVisibility = OptionsTest;

// The lossless flag counts for WebP alone: "webp lossless" hides the quality row, while JPEG with
// the same flag keeps it. Each resize kind brings in its own fields, so maxWidth shows width,
// maxHeight shows height and fit shows both, and upscale joins whenever there is a limit.
TEST_F(OptionsPanelVisibility, RowsFollowFormatLosslessResizeAndDestination) {
    const VisibilityCase cases[] = {
        {"webp", ImageFormat::webp, false, ResizeKind::original, false, 0,
         {true, true, false, false, true, false, false, false, false, false}},
        {"webp lossless", ImageFormat::webp, true, ResizeKind::maxWidth, false, 0,
         {true, false, false, false, true, true, false, true, false, false}},
        {"jpeg lossless kept", ImageFormat::jpeg, true, ResizeKind::maxHeight, true, 1,
         {false, true, false, true, false, false, true, true, true, true}},
        {"png fit", ImageFormat::png, false, ResizeKind::fit, false, 2,
         {false, false, true, false, false, true, true, true, false, false}},
        {"heic stored", ImageFormat::heic, false, ResizeKind::original, false, std::nullopt,
         {false, true, false, false, false, false, false, false, false, false}},
        {"tiff stored", ImageFormat::tiff, false, ResizeKind::original, false, std::nullopt,
         {false, false, false, false, false, false, false, false, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view goes before the model it displays. On the first pass there is no model yet, so
        // this merely resets an empty pointer; on later passes it also ends any enumeration or run
        // before `h` is replaced.
        TearDown();
        h = {};
        ConverterOptionsView& o = options(
            [&](ConverterSettings& s) {
                s.format = c.format;
                s.lossless = c.lossless;
                s.resizeKind = c.resize;
                s.useOutputFolder = c.folder;
            },
            {ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp, ImageFormat::heic, ImageFormat::tiff});
        // Guards the checks below: they mean nothing if the model swapped the stored format for
        // another one.
        ASSERT_EQ(h.model->settings().format, c.format);
        // Five outputs are offered to the model, yet the control keeps its three segments: WebP,
        // JPEG and PNG at 0, 1 and 2.
        EXPECT_EQ(o.formatControl()->count(), 3);
        EXPECT_EQ(o.formatControl()->selectedIndex(), c.segment);
        const std::array<QWidget*, 10> rows = {o.losslessRow(), o.qualityRow(), o.pngNote(),  o.backgroundRow(),
                                               o.webpNote(),    o.widthRow(),   o.heightRow(), o.upscaleRow(),
                                               o.folderRow(),   o.structureRow()};
        // isVisibleTo() asks whether a row would show with the form itself visible, so the result
        // does not depend on the window's own state.
        for (std::size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i]->isVisibleTo(&o), c.rows[i]) << "row " << i;
        expectNoMacTexts();
    }
}

// The flag survives a format that ignores it, so going back to WebP finds the user's choice again.
TEST_F(OptionsPanelVisibility, ChoosingASegmentStoresTheFormatAndLosslessStays) {
    ConverterOptionsView& o = options([](ConverterSettings& s) { s.lossless = true; });
    o.formatControl()->segment(1)->click();
    EXPECT_EQ(h.model->settings().format, ImageFormat::jpeg);
    EXPECT_TRUE(h.model->settings().lossless);
    EXPECT_TRUE(o.qualityRow()->isVisibleTo(&o));
    EXPECT_TRUE(o.backgroundRow()->isVisibleTo(&o));
}

using OptionsPanelQuality = OptionsTest;

// The slider counts twentieths, so 0.85 sits at 17. A quality of 0.125 lies on a half in both
// scales: 12.5 percent reads as 13 and 2.5 steps as 3.
TEST_F(OptionsPanelQuality, LabelRoundsHalvesAwayAndStepsStoreExactTwentieths) {
    ConverterOptionsView& o = options([](ConverterSettings& s) { s.quality = 0.85; });
    EXPECT_EQ(o.qualityLabel()->text(), "Quality 85");
    EXPECT_EQ(o.qualitySlider()->value(), 17);

    ConverterSettings s = h.model->settings();
    s.quality = 0.125;
    h.model->setSettings(s);
    const int saves = h.count("settings");
    EXPECT_EQ(o.qualityLabel()->text(), "Quality 13");
    EXPECT_EQ(o.qualitySlider()->value(), 3);
    // A slider that wrote its rounded position back would have turned 0.125 into 3 / 20 = 0.15.
    EXPECT_EQ(h.model->settings().quality, 0.125) << "showing the slider wrote nothing";
    EXPECT_EQ(h.count("settings"), saves);

    // The slider stands at 3 here, so this is a real change. The comparison is exact: 17 / 20
    // gives the double 0.85, whereas 17 * 0.05 lands just above it.
    o.qualitySlider()->setValue(17);
    EXPECT_EQ(h.model->settings().quality, 0.85);
    // Out-of-range qualities are clamped to steps 1 to 20, so the lowest position is 0.05 and not
    // zero.
    EXPECT_EQ(ConverterOptionsView::qualityStep(7.0), 20);
    EXPECT_EQ(ConverterOptionsView::qualityStep(-1.0), 1);
}

using OptionsPanelFields = OptionsTest;

TEST_F(OptionsPanelFields, WholeNumbersInTheUsersLocaleAreStoredAsTyped) {
    for (const QLocale::Language language : {QLocale::English, QLocale::German}) {
        SCOPED_TRACE(QLocale(language).name().toStdString());
        // Set before the view is built, so that the form is made under this locale. With grouping,
        // 1920 would read "1,920" in English and "1.920" in German.
        QLocale::setDefault(QLocale(language, language == QLocale::English ? QLocale::UnitedStates : QLocale::Germany));
        TearDown();
        h = {};
        ConverterOptionsView& o = options([](ConverterSettings& s) {
            s.resizeKind = ResizeKind::fit;
            s.resizeWidth = 1920;
        });
        EXPECT_EQ(o.widthField()->text(), "1920") << "no group separator";
        type(o.widthField(), "0");
        EXPECT_EQ(h.model->settings().resizeWidth, 0);
        // The first key leaves a lone "-", which is no number; the second completes -5. Zero and
        // negative values are kept as they are, without clamping.
        type(o.heightField(), "-5");
        EXPECT_EQ(h.model->settings().resizeHeight, -5);
    }
    // The default locale belongs to the whole process, so it is put back for the tests that
    // follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

TEST_F(OptionsPanelFields, BadNumbersStoreNothingAndEditingEndShowsTheStoredValue) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ConverterOptionsView& o = options([](ConverterSettings& s) {
        s.resizeKind = ResizeKind::maxWidth;
        s.resizeWidth = 1200;
    });
    // Letters, a fraction, a number too large for 64 bits and an empty field. Typed key by key,
    // "12.5" would store 1 and then 12 on the way, which is why the text has to arrive whole.
    for (const QString& bad : {QString("abc"), QString("12.5"), QString("99999999999999999999"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        // The whole text in one edit, as a paste gives it.
        o.widthField()->setFocus();
        o.widthField()->selectAll();
        QTest::keyClick(o.widthField(), Qt::Key_Backspace);
        QApplication::clipboard()->setText(bad);
        if (!bad.isEmpty()) QTest::keyClick(o.widthField(), Qt::Key_V, Qt::ControlModifier);
        // The field accepts the bad text as it stands, so the refusal checked next happens when it
        // is parsed.
        ASSERT_EQ(o.widthField()->text(), bad);
        EXPECT_EQ(h.model->settings().resizeWidth, 1200);
        // Emitted by hand, so the field is reset while it still has the focus.
        Q_EMIT o.widthField()->editingFinished();
        EXPECT_EQ(o.widthField()->text(), "1200");
    }
    // A focused field reading as the stored value is left as typed.
    type(o.widthField(), "01200");
    // The keys stored 0, 1, 12, 120 and 1200 in turn, so the field and the model agree as numbers
    // though not as strings. Comparing strings here would rewrite the text under the user's
    // cursor.
    o.refresh();
    EXPECT_EQ(o.widthField()->text(), "01200");
}

// The raw text stays in the settings, so the field keeps showing what was typed; the slash is
// dropped when the conversion options are derived from them.
TEST_F(OptionsPanelFields, SuffixStoredAsTypedAndSanitisedOnlyInTheOptions) {
    ConverterOptionsView& o = options();
    type(o.suffixField(), "a/b");
    EXPECT_EQ(h.model->settings().suffix, Text("a/b"));
    EXPECT_EQ(h.model->settings().options().fileNameSuffix, "ab");
    EXPECT_EQ(o.suffixField()->placeholderText(), "-converted");
}

TEST_F(OptionsPanelFields, SwatchAssignsWhatThePanelReportsButNotDuringARun) {
    ConverterOptionsView& o = options([](ConverterSettings& s) { s.format = ImageFormat::jpeg; });
    h.addAndWait({"/p/a.png"});
    o.backgroundSwatch()->click();
    ASSERT_NE(colorPanel.dialog(), nullptr);
    // The report is made directly on the bridge, without the dialog. Its alpha of 0.5 is stored as
    // 1.
    colorPanel.colorChanged(QColor::fromRgbF(1, 0, 0, 0.5));
    EXPECT_EQ(h.model->settings().background, (RGBAColor{1, 0, 0, 1})) << "opaque";
    h.model->start();
    // The dialog can stay open after a run starts, so disabling the form is not enough: the report
    // itself has to be ignored.
    colorPanel.colorChanged(QColor::fromRgbF(0, 0, 1, 1));
    EXPECT_EQ(h.model->settings().background, (RGBAColor{1, 0, 0, 1})) << "the form is inert during a run";
    EXPECT_FALSE(o.form()->isEnabled());
    endRun(h);
    EXPECT_TRUE(o.form()->isEnabled());
    colorPanel.dialog()->hide();
}

TEST_F(OptionsPanelFields, PreviewResultTakesTheFirstListedSelectedRow) {
    ConverterOptionsView& o = options();
    EXPECT_FALSE(o.previewButton()->isEnabled()) << "nothing listed";
    h.addAndWait({"/p/0.png", "/p/1.png", "/p/2.png"});
    // Selected in reverse, so taking the first selected row instead of the first listed one would
    // give "2.png".
    selectRows({2, 1});
    o.previewButton()->click();
    ASSERT_TRUE(runUntil([&] { return h.model->preview().has_value(); }));
    EXPECT_EQ(h.model->preview()->fileName, "1.png");
}

TEST_F(OptionsPanelFields, FolderRowShowsDashWithoutAnAbsoluteFolder) {
    ConverterOptionsView& o = options([](ConverterSettings& s) {
        s.useOutputFolder = true;
        s.outputFolderPath = "";
    });
    EXPECT_EQ(o.folderLabel()->text(), "—");
    EXPECT_EQ(o.folderLabel()->foregroundRole(), QPalette::PlaceholderText);
    ConverterSettings s = h.model->settings();
    s.outputFolderPath = "/home/u/out";
    h.model->setSettings(s);
    EXPECT_EQ(o.folderLabel()->text(), "/home/u/out");
    // The answer is queued before the click, because the scripted dialog takes it when the button
    // asks.
    h.dialogs->folderAnswers.push_back("/home/u/chosen");
    o.chooseFolderButton()->click();
    ASSERT_TRUE(runUntil([&] { return o.folderLabel()->text() == "/home/u/chosen"; }));
}

} // namespace
} // namespace tavrelo::test

namespace tavrelo::test {
namespace {

// Each control of the form is named by the label beside it, for a screen
// reader; the quality slider's name follows its label's percentage.
TEST_F(OptionsTest, EveryControlIsNamedByItsLabel) {
    // These settings bring in both WebP rows, both size fields, upscale and the folder rows at
    // once, so the search for unnamed controls covers them while they are shown.
    ConverterOptionsView& o = options([](ConverterSettings& s) {
        s.format = ImageFormat::webp;
        s.lossless = false;
        s.quality = 0.85;
        s.resizeKind = ResizeKind::fit;
        s.useOutputFolder = true;
    });
    EXPECT_EQ(unnamedControls(view.get()), "");
    const auto nameOf = [](QWidget* w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
    EXPECT_EQ(nameOf(o.qualitySlider()), QStringLiteral("Quality 85"));
    EXPECT_EQ(nameOf(o.suffixField()), QStringLiteral("Name suffix"));
    EXPECT_EQ(nameOf(o.widthField()), QStringLiteral("Width (px)"));
}

} // namespace
} // namespace tavrelo::test
