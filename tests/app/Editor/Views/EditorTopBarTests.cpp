/*
 * Puts an EditorTopBar over a real model from the harness and checks both directions between them.
 * Model changes have to reach the bar's enabled states, spinner and symbols; clicks and triggered
 * actions have to reach the model, the stored defaults or the harness's counters. Layout, tool
 * tips and focus policy are checked at fixed widths. Tests call settle() after changes whose
 * effect on the bar arrives through the event loop or a new layout.
 */
#include "Editor/Views/EditorTopBar.h"

#include "Editor/Views/TabStrip.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/Spinner.h"
#include "ViewsHarness.h"

#include <QAction>
#include <QApplication>
#include <gtest/gtest.h>

namespace tavrelo::app {
namespace {

using test::ViewsHarness;
using test::settle;

// The field order is also the digit order in both describe functions and the order of the braces
// in the case table, so a new field has to go to the same place in all of them.
struct Enablement {
    bool undo, redo, reveal, removeCrop, discard, redact, copy, save;
};

// Turns the enabled states into one digit per control, so a single comparison covers them and a
// failure prints both patterns. A loaded capture without edits reads 00100111: reveal, redact,
// copy and save are on.
std::string describe(const EditorTopBar& bar) {
    std::string out;
    for (bool on : {bar.undoButton()->isEnabled(), bar.redoButton()->isEnabled(), bar.revealButton()->isEnabled(),
                    bar.removeCropAction()->isEnabled(), bar.discardAction()->isEnabled(),
                    bar.redactButton()->isEnabled(), bar.copyButton()->isEnabled(), bar.saveButton()->isEnabled()})
        out += on ? '1' : '0';
    return out;
}

std::string describe(const Enablement& e) {
    std::string out;
    for (bool on : {e.undo, e.redo, e.reveal, e.removeCrop, e.discard, e.redact, e.copy, e.save}) out += on ? '1' : '0';
    return out;
}

/// A loaded capture and a bar of the given width over it.
struct LoadedBar : ViewsHarness {
    std::unique_ptr<EditorTopBar> bar;
    explicit LoadedBar(int width) {
        // The capture is loaded before the bar is made, so here the bar starts with a session and
        // has to read the current state in its constructor. The enablement test covers the
        // opposite order.
        loadedCapture(100);
        bar = std::make_unique<EditorTopBar>(*model, appearance, AppAppearance::system, openSettings());
        bar->resize(width, 48);
        bar->show();
        settle();
    }
    // The bar was given the base's model, so it goes before the base is destroyed.
    ~LoadedBar() { bar.reset(); }
};

TEST(EditorTopBar, EnablementFollowsEveryModelChange) {
    struct Case {
        const char* name;
        std::function<void(ViewsHarness&)> setUp;
        Enablement expected;
    };
    const auto loaded = [](ViewsHarness& h) { h.loadedCapture(100); };
    const Case cases[] = {
        {"no tabs", [](ViewsHarness&) {}, {false, false, false, false, false, false, false, false}},
        {"not loaded",
         [](ViewsHarness& h) {
             // With the image gate closed the selected tab stays without a session. Reveal is on
             // all the same, since it needs a selected capture and not its pixels.
             h.images.close();
             const CaptureRecord r = h.addCapture(100);
             h.reload();
             h.model->select(r.id());
             settle();
         },
         {false, false, true, false, false, false, false, false}},
        {"loaded and empty", loaded, {false, false, true, false, false, true, true, true}},
        {"crop only",
         [&](ViewsHarness& h) {
             loaded(h);
             // A crop counts as something to discard even with no annotation, so both removeCrop
             // and discard are expected on.
             h.model->edit([](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop = Rect(1, 1, 50, 40); }); });
         },
         {true, false, true, true, true, true, true, true}},
        {"an annotation with undo",
         [&](ViewsHarness& h) {
             loaded(h);
             h.addRectangle();
         },
         {true, false, true, false, true, true, true, true}},
        {"after an undo",
         [&](ViewsHarness& h) {
             loaded(h);
             h.addRectangle();
             // The document is empty again, so discard goes off while redo comes on.
             h.model->undo();
         },
         {false, true, true, false, false, true, true, true}},
        {"detection running",
         [&](ViewsHarness& h) {
             loaded(h);
             h.model->redactSensitiveData();
             // The detection request is left unanswered, so the model is still searching when the
             // bar is read. Only redact is held back meanwhile; copy and save stay on.
             test::runUntil([&] { return h.model->isFindingSensitiveData(); });
         },
         {false, false, true, false, false, false, true, true}},
    };
    for (const Case& c : cases) {
        // A new harness per case keeps undo history and selection from leaking into the next one.
        ViewsHarness h;
        EditorTopBar bar(*h.model, h.appearance, AppAppearance::system, h.openSettings());
        bar.resize(1100, 48);
        bar.show();
        // The bar is made first: every state reaches it through the model's signals.
        c.setUp(h);
        settle();
        EXPECT_EQ(describe(bar), describe(c.expected)) << c.name;
        // These controls do not depend on a selection or a session, so they are expected on even
        // with no tabs.
        for (QWidget* always : std::initializer_list<QWidget*>{bar.openButton(), bar.fitButton(), bar.appearanceButton(),
                                                              bar.moreButton(), bar.settingsButton(),
                                                              bar.captureButton()})
            EXPECT_TRUE(always->isEnabled()) << c.name;
        const bool finding = h.model->isFindingSensitiveData();
        EXPECT_EQ(bar.redactSpinner()->isVisibleTo(&bar), finding) << c.name;
        // The spinner takes the place of the symbol: exactly one of them shows, and the symbol has
        // to come back when the search ends.
        EXPECT_EQ(bar.redactButton()->symbol().isEmpty(), finding) << c.name;
    }
}

TEST(EditorTopBar, ActionsCallTheModel) {
    LoadedBar f(1100);
    ViewsHarness& h = f;
    EditorTopBar& bar = *f.bar;
    // Two clicks ask for the same kind of zoom, so the kind alone could not tell one request from
    // two. The serial rises with each click, which lets a repeated Fit take effect after the user
    // has zoomed by hand.
    const auto serial = h.model->zoomRequest().serial;
    test::click(bar.fitButton());
    test::click(bar.fitButton());
    EXPECT_EQ(h.model->zoomRequest().serial, serial + 2);
    EXPECT_EQ(h.model->zoomRequest().kind, EditorModel::ZoomKind::fit);

    const Annotation a = h.addRectangle();
    // Undo is about to remove this rectangle; the selection has to go with it, or it would name an
    // annotation that no longer exists.
    h.model->setSelectedAnnotationID(a.id());
    test::click(bar.undoButton());
    EXPECT_EQ(h.model->selectedAnnotationID(), std::nullopt);
    EXPECT_TRUE(h.model->currentSession()->document().annotations->empty());
    test::click(bar.redoButton());
    EXPECT_EQ(h.model->currentSession()->document().annotations->size(), 1u);

    test::click(bar.settingsButton());
    EXPECT_EQ(h.settingsOpened, 1);
    test::click(bar.captureButton());
    EXPECT_EQ(h.capturesStarted, 1);

    h.model->edit([](AnnotationSession& s) { s.apply([](AnnotationDocument& d) { d.crop = Rect(1, 1, 50, 40); }); });
    bar.removeCropAction()->trigger();
    EXPECT_FALSE(h.model->currentSession()->document().crop.has_value());
    h.model->undo(); // one step brings the crop back
    EXPECT_TRUE(h.model->currentSession()->document().crop.has_value());
    // Takes the crop away again, which leaves the rectangle alone in the document for the discard
    // check.
    h.model->redo();

    int asked = 0;
    QObject::connect(&bar, &EditorTopBar::discardRequested, [&] { ++asked; });
    // The bar emits a signal and leaves the document untouched; asking for confirmation and
    // discarding are up to whoever listens.
    bar.discardAction()->trigger();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(h.model->currentSession()->document().annotations->size(), 1u) << "the bar only asks";
}

TEST(EditorTopBar, ChoosingDarkStoresItOnceAndShowsTheMoon) {
    ViewsHarness h;
    EditorTopBar bar(*h.model, h.appearance, AppAppearance::system, h.openSettings());
    EXPECT_EQ(bar.appearanceButton()->symbol(), QStringLiteral("circle.lefthalf.filled"));
    bar.appearanceAction(AppAppearance::dark)->trigger();
    EXPECT_EQ(*h.defaults.value(Appearance::defaultsKey)->asString(), "dark");
    // The choice has to arrive in three places: the stored default, the process-wide scheme and
    // the application palette.
    EXPECT_EQ(Theme::currentScheme(), ColorScheme::dark);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::palette(ColorScheme::dark).color(QPalette::Window));
    EXPECT_EQ(bar.appearanceButton()->symbol(), QStringLiteral("moon"));
    EXPECT_TRUE(bar.appearanceAction(AppAppearance::dark)->isChecked());

    // A write made elsewhere is not the bar's business; choosing Dark again applies nothing.
    ASSERT_TRUE(h.defaults.setValue(Appearance::defaultsKey, DefaultsValue::fromString("light")));
    // The stored "light" serves as a marker: the bar still has Dark chosen, so if this trigger
    // applied the choice again, the marker would be overwritten with "dark".
    bar.appearanceAction(AppAppearance::dark)->trigger();
    EXPECT_EQ(*h.defaults.value(Appearance::defaultsKey)->asString(), "light");
    // A different choice does apply. The scheme is process-wide, so the test also ends with it
    // back on light.
    bar.appearanceAction(AppAppearance::light)->trigger();
    EXPECT_EQ(Theme::currentScheme(), ColorScheme::light);
    EXPECT_EQ(bar.appearanceButton()->symbol(), QStringLiteral("sun.max"));
}

TEST(EditorTopBar, NarrowingGivesUpOnlyTheTabStripsWidthAndHelpQuotesTheShortcuts) {
    LoadedBar f(1400);
    EditorTopBar& bar = *f.bar;
    const auto widths = [&] {
        // Keeps the class name beside the width, so a failed comparison tells which kind of
        // control changed. Hidden children are left out, and so is the tab strip, which is meant
        // to change.
        std::vector<std::pair<QString, int>> out;
        for (QWidget* w : bar.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisible() && w != bar.tabStrip()) out.emplace_back(QString::fromLatin1(w->metaObject()->className()), w->width());
        return out;
    };
    const auto wide = widths();
    const int stripWide = bar.tabStrip()->width();
    bar.resize(980, 48);
    settle();
    EXPECT_EQ(widths(), wide);
    // The window loses 1400 - 980 = 420 pixels, and the strip has to absorb all of them.
    EXPECT_EQ(bar.tabStrip()->width(), stripWide - 420);
    EXPECT_GE(bar.tabStrip()->width(), TabStrip::minimumWidth);
    EXPECT_EQ(bar.undoButton()->size(), QSize(30, 28));
    EXPECT_EQ(bar.height(), 48);

    EXPECT_EQ(bar.undoButton()->toolTip(), QStringLiteral("Undo (Ctrl+Z)"));
    EXPECT_EQ(bar.redoButton()->toolTip(), QStringLiteral("Redo (Ctrl+Shift+Z)"));
    EXPECT_EQ(bar.saveButton()->toolTip(), QStringLiteral("Save Edited Image… (Ctrl+S)"));
    EXPECT_EQ(bar.copyButton()->toolTip(), QStringLiteral("Copy the edited image (Ctrl+C)"));
    EXPECT_EQ(bar.redactButton()->toolTip(),
              QStringLiteral("Redact Sensitive Data (Ctrl+Shift+R): hide emails, phone numbers, cards, IBANs and keys"));
    EXPECT_EQ(bar.revealButton()->toolTip(), QStringLiteral("Show in File Manager"));
    EXPECT_EQ(bar.captureButton()->toolTip(),
              QStringLiteral("Take a screenshot with the system; it opens here automatically."));
    // A click never takes key focus from the canvas; Tab still reaches every control.
    for (QWidget* w : std::initializer_list<QWidget*>{bar.openButton(), bar.undoButton(), bar.appearanceButton(),
                                                      bar.moreButton(), bar.captureButton(), bar.redactButton(),
                                                      bar.copyButton(), bar.saveButton()})
        EXPECT_EQ(w->focusPolicy(), Qt::TabFocus) << w->accessibleName().toStdString();
}

} // namespace
} // namespace tavrelo::app
