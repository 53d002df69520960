/*
 * Checks a scrolling strip of tab chips against the editor model whose tabs it shows. Tests change
 * the model, or click and hover the chips, then let pending events run before reading the widgets.
 * Chips are looked up by tab id or by position. The checks cover what a chip displays, how
 * selecting and closing reach the model, what a screen reader is told, and how the selected chip
 * is scrolled into view.
 */
#include "Editor/Views/TabStrip.h"

#include "UI/Kit/HoverButton.h"
#include "ViewsHarness.h"

#include <QAccessible>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace tavrelo::app {
namespace {

using test::settle;
using test::ViewsHarness;

// Sends the enter or leave event straight to the widget, so the result does not depend on where
// the real pointer is. The widget has handled the event when this returns.
void hover(QWidget* w, bool in) {
    if (in) {
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(w, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(w, &leave);
    }
}

// The three tabs differ in what they have to show: a thumbnail, a capture without one, and an
// opened image without one. Only the first is modified, so the dot and the bullet in the
// accessible name must appear on it alone.
TEST(TabStrip, ChipsShowOrderPlaceholdersModifiedDotAndElidedNames) {
    ViewsHarness h;
    const std::string longName(60, 'w');
    // A capture whose thumbnail will load, one whose file has none, and an opened image without one.
    const CaptureRecord withThumb = h.addCapture(300);
    // This record is put into the history by hand to give it a 60-letter name, so the model learns
    // of it only through the reload below.
    const CaptureRecord longOne = test::watcherRecord(200, h.dir.file(longName + ".png"));
    h.history->records.push_back(longOne);
    h.reload();
    h.selectLoaded(withThumb.id());
    h.model->openImages({h.dir.file("opened.jpg")});
    // Opening an image finishes later, so the test waits for the third tab before it goes on.
    test::runUntil([&] { return h.model->tabs().size() == 3; });
    h.idle();
    // The rectangle below goes into the current tab, so the first one is selected again
    // beforehand.
    h.model->select(withThumb.id());
    h.idle();
    h.addRectangle(); // modifies the first tab

    TabStrip strip(*h.model);
    strip.resize(900, 42);
    strip.show();
    settle();
    const auto chips = strip.chips();
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0]->id(), withThumb.id());
    EXPECT_EQ(chips[1]->id(), longOne.id());
    EXPECT_EQ(chips[0]->placeholderSymbol(), QString()); // the thumbnail shows
    EXPECT_EQ(chips[1]->placeholderSymbol(), QStringLiteral("photo"));
    EXPECT_EQ(chips[2]->placeholderSymbol(), QStringLiteral("doc"));
    // isVisibleTo() asks whether the dot would show if its chip did, so the answer does not depend
    // on the chip itself being on screen.
    EXPECT_TRUE(chips[0]->dot()->isVisibleTo(chips[0]));
    EXPECT_FALSE(chips[1]->dot()->isVisibleTo(chips[1]));
    EXPECT_FALSE(chips[2]->dot()->isVisibleTo(chips[2]));
    EXPECT_TRUE(chips[0]->accessibleName().startsWith(QStringLiteral("•, shot-300")));
    EXPECT_FALSE(chips[1]->accessibleName().startsWith(QStringLiteral("•")));

    QLabel* title = chips[1]->titleLabel();
    // The shortened text and the label holding it must both keep within the limit. The ellipsis,
    // U+2026, shows that the name was cut, and the tooltip still starts with it in full.
    EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), TabChip::titleWidth);
    EXPECT_LE(title->width(), TabChip::titleWidth);
    EXPECT_TRUE(title->text().contains(QChar(0x2026))) << title->text().toStdString();
    EXPECT_TRUE(chips[1]->toolTip().startsWith(QString::fromStdString(longName + ".png — ")));

    // Editing the second tab's state reaches its chip without any other call.
    h.model->select(longOne.id());
    settle();
    EXPECT_TRUE(chips[1]->isSelected());
    EXPECT_FALSE(chips[0]->isSelected());
}

/// Two tabs, the first selected, and a strip over them.
struct TwoTabs : ViewsHarness {
    // These are initialised in order once the harness base exists, and the constructor body then
    // reloads so that both become tabs. `a` comes first in the strip.
    CaptureRecord a = addCapture(300);
    CaptureRecord b = addCapture(200);
    std::unique_ptr<TabStrip> strip;
    TwoTabs() {
        reload();
        model->select(a.id());
        strip = std::make_unique<TabStrip>(*model);
        strip->resize(600, 42);
        strip->show();
        settle();
    }
    // The strip is built over the base's model, so it is destroyed while that model is still
    // there.
    ~TwoTabs() { strip.reset(); }
};

// A selected chip shows its close button without the pointer; another chip shows it only while
// hovered.
TEST(TabStrip, ClickSelectsAndTheCloseButtonShowsOnHoverAndCloses) {
    TwoTabs t;
    ViewsHarness& h = t;
    const CaptureRecord& a = t.a;
    const CaptureRecord& b = t.b;
    TabStrip& strip = *t.strip;
    TabChip* second = strip.chip(b.id());
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(second->closeShown());
    EXPECT_TRUE(strip.chip(a.id())->closeShown());
    hover(second, true);
    EXPECT_TRUE(second->closeShown());
    // Taken while the button shows, to compare with the width after it hides. If hiding gave up
    // its space, the chips would shift under the pointer.
    const int widthWithClose = second->width();
    hover(second, false);
    EXPECT_FALSE(second->closeShown());
    EXPECT_EQ(second->width(), widthWithClose) << "the hidden close button keeps its place";

    test::click(second);
    EXPECT_EQ(h.model->selectedID(), b.id());
    // A second click must not act as a toggle and clear the selection.
    test::click(second); // also on the selected chip
    EXPECT_EQ(h.model->selectedID(), b.id());

    // The second tab is selected by now, so the first needs the pointer over it before its close
    // button shows.
    hover(strip.chip(a.id()), true);
    test::click(strip.chip(a.id())->closeButton());
    ASSERT_EQ(h.model->tabs().size(), 1u);
    EXPECT_EQ(strip.chips().size(), 1u);
    // Comparing pointers shows that closing one tab kept the other's widget instead of building a
    // new one.
    EXPECT_EQ(strip.chips()[0], second) << "chips are reused by id";
}

// A screen reader walks the strip as a page tab list: one page tab per tab in
// order, the selected one selected, each holding its close button (which takes
// focus of its own) and back again; pressing selects, "Close tab" closes.
TEST(TabStrip, AccessibleStripIsAPageTabListOfPageTabsHoldingTheirCloseButtons) {
    TwoTabs t;
    ViewsHarness& h = t;
    TabStrip& strip = *t.strip;
    // Asks Qt for the interface as an assistive tool would, so the roles, names and tree below are
    // what such a tool receives.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&strip);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->role(), QAccessible::PageTabList);
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Tabs"));
    ASSERT_EQ(list->childCount(), 2);
    // In tab order, so that one index serves the record, its chip and the accessible child.
    const CaptureRecord* records[] = {&t.a, &t.b};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        TabChip* chip = strip.chip(records[i]->id());
        QAccessibleInterface* page = list->child(i);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->object(), chip);
        EXPECT_EQ(page->role(), QAccessible::PageTab);
        EXPECT_EQ(page->text(QAccessible::Name), chip->accessibleName());
        EXPECT_TRUE(page->state().selectable);
        EXPECT_EQ(page->state().selected, i == 0);
        EXPECT_FALSE(page->state().checkable) << "a page tab, not a toggle";
        EXPECT_EQ(list->indexOfChild(page), i);
        EXPECT_EQ(page->parent(), list) << "the viewport and the row are no level of their own";
        ASSERT_EQ(page->childCount(), 1);
        QAccessibleInterface* close = page->child(0);
        ASSERT_NE(close, nullptr);
        EXPECT_EQ(close->object(), chip->closeButton());
        EXPECT_EQ(close->role(), QAccessible::Button);
        EXPECT_EQ(close->text(QAccessible::Name), QStringLiteral("Close tab"));
        EXPECT_EQ(close->parent(), page);
        EXPECT_EQ(page->indexOfChild(close), 0);
    }

    QAccessibleInterface* second = list->child(1);
    // The press action has to do what a mouse click does, so the model's selection is checked as
    // well as the reported state.
    second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(h.model->selectedID(), t.b.id());
    EXPECT_TRUE(second->state().selected);
    EXPECT_FALSE(list->child(0)->state().selected);
    ASSERT_TRUE(second->actionInterface()->actionNames().contains(QStringLiteral("Close tab")));
    // An accessible interface goes with its object, so `second` is not used after its tab closes;
    // the list is asked again instead.
    second->actionInterface()->doAction(QStringLiteral("Close tab"));
    ASSERT_EQ(h.model->tabs().size(), 1u);
    EXPECT_EQ(list->childCount(), 1);
    EXPECT_EQ(list->child(0)->object(), strip.chip(t.a.id()));
    EXPECT_EQ(list->child(1), nullptr);
}

// Fifteen tabs in a strip 400 wide leave later chips well out of view and go beyond the nine that
// have a key.
TEST(TabStrip, SelectingAChipOutOfViewScrollsItInAndHintsStopAfterNine) {
    ViewsHarness h;
    std::vector<Uuid> ids;
    for (int i = 0; i < 15; ++i) h.addCapture(1000 - i);
    // The limit is raised before the reload, so that all fifteen captures become tabs.
    h.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::twenty; });
    h.reload();
    for (const auto& t : h.model->tabs()) ids.push_back(t.id());
    ASSERT_EQ(ids.size(), 15u);
    h.model->select(ids[0]);
    TabStrip strip(*h.model);
    strip.setScrollDuration(std::chrono::milliseconds(40));
    strip.resize(400, 42);
    strip.show();
    settle();
    EXPECT_EQ(strip.horizontalScrollBar()->value(), 0);

    // The scroll starts as the selection changes; no event has run it yet.
    h.model->select(ids[11]);
    TabChip* chip = strip.chip(ids[11]);
    // A chip's x is its place in the scrolled row, so taking off the scroll value gives its place
    // in the viewport. For example, x 500 at scroll 300 lies at 200, and a width of 100 ends at
    // 300, within a viewport of 400. Both edges must be inside.
    const auto inView = [&] {
        const int left = chip->x() - strip.horizontalScrollBar()->value();
        return left >= 0 && left + chip->width() <= strip.viewport()->width();
    };
    EXPECT_FALSE(inView()) << "the scroll is animated";
    test::runUntil([&] { return inView(); });
    EXPECT_TRUE(inView());

    // Clearing the selection leaves the scroll position alone. Without an
    // animation any scroll would be done once the events have run.
    const int at = strip.horizontalScrollBar()->value();
    strip.setScrollDuration(std::chrono::milliseconds(0));
    h.model->select(std::nullopt);
    settle();
    EXPECT_EQ(strip.horizontalScrollBar()->value(), at);

    // Positions count from zero: index 8 has the last key, Ctrl+9, and index 9 has an empty
    // description.
    EXPECT_EQ(strip.chips()[8]->accessibleDescription(), QStringLiteral("Ctrl+9"));
    EXPECT_EQ(strip.chips()[0]->accessibleDescription(), QStringLiteral("Ctrl+1"));
    EXPECT_EQ(strip.chips()[9]->accessibleDescription(), QString());
}

// The last of eight tabs is selected before the strip exists, so no later selection change can
// cause the scroll. The strip must do it from its first layout or a resize.
TEST(TabStrip, TheSelectedChipIsInViewFromTheFirstShowAndAfterAResize) {
    struct Case {
        const char* name;
        int windowWidth; // 0: the strip shows alone
        int width;       // the strip's own width when it shows alone
        int narrowTo;    // 0: no resize after the first show
    };
    const Case cases[] = {
        {"alone, narrower than its chips", 0, 400, 0},
        {"laid out by its window as the window first shows", 1100, 0, 0},
        {"alone, narrowed after showing every chip", 0, 4000, 400},
        {"alone, narrower than one chip", 0, TabStrip::minimumWidth, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewsHarness h;
        for (int i = 0; i < 8; ++i) h.addCapture(1000 - i);
        h.preferences.update([](AppPreferences& p) { p.recentTabLimit = RecentTabLimit::twenty; });
        h.reload();
        ASSERT_EQ(h.model->tabs().size(), 8u);
        const Uuid last = h.model->tabs().back().id();
        h.model->select(last);

        // Declared after the harness, so whichever of the two owns the strip, the strip is
        // destroyed before the model it shows.
        QWidget window;
        std::unique_ptr<TabStrip> alone;
        TabStrip* strip = nullptr;
        if (c.windowWidth > 0) {
            auto* layout = new QHBoxLayout(&window);
            layout->setContentsMargins(0, 0, 0, 0);
            strip = new TabStrip(*h.model, &window);
            layout->addWidget(strip);
            auto* rest = new QWidget(&window);
            // For a window of 1100 this takes 700, which leaves the strip at most 400. The strip
            // gets that width only when the window lays it out.
            rest->setFixedWidth(c.windowWidth - 400);
            layout->addWidget(rest);
            window.resize(c.windowWidth, 48);
            window.show();
        } else {
            alone = std::make_unique<TabStrip>(*h.model);
            strip = alone.get();
            strip->resize(c.width, 42);
            strip->show();
        }
        settle();
        if (c.narrowTo > 0) {
            // At 4000 there is nothing to scroll, so it is the narrowing to 400 that must bring
            // the last chip into view.
            EXPECT_EQ(strip->horizontalScrollBar()->maximum(), 0) << "every chip fits at first";
            strip->resize(c.narrowTo, strip->height());
            settle();
        }
        // Without this, a strip wide enough for its chips would pass the checks below without
        // scrolling.
        ASSERT_LT(strip->viewport()->width(), strip->widget()->width()) << "the chips are wider than the strip";
        TabChip* chip = strip->chip(last);
        const QRect shown(chip->mapTo(strip->viewport(), QPoint(0, 0)), chip->size());
        // A chip wider than the viewport can never fit inside it, so its left edge must line up
        // with the viewport's instead.
        if (chip->width() > strip->viewport()->width())
            EXPECT_EQ(shown.left(), 0) << "the chip's start, with its thumbnail and name";
        else
            EXPECT_TRUE(strip->viewport()->rect().contains(shown))
                << shown.x() << "+" << shown.width() << " in " << strip->viewport()->width();
    }
}

} // namespace
} // namespace tavrelo::app
