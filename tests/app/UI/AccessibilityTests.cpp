#include "UI/Accessibility.h"

#include "support/AccessibleTree.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

using namespace tavrelo::app;

namespace {

// A window made of a plain widget is a frame to a screen reader; dialogs keep
// their role, and a widget inside a window stays a plain area.
TEST(Accessibility, PlainWindowsAreFramesAndOthersKeepTheirRoles) {
    Accessibility::installAccessibleRoles();
    struct Case {
        const char* name;
        std::function<std::unique_ptr<QWidget>()> make;
        QAccessible::Role role;
    };
    const Case cases[] = {
        {"plain window", [] { return std::make_unique<QWidget>(); }, QAccessible::Window},
        {"window flag", [] { return std::make_unique<QWidget>(nullptr, Qt::Window); }, QAccessible::Window},
        {"dialog", [] { return std::make_unique<QDialog>(); }, QAccessible::Dialog},
        {"tool tip", [] { return std::make_unique<QWidget>(nullptr, Qt::ToolTip); }, QAccessible::Client},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> w = c.make();
        auto* inner = new QWidget(w.get());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(w.get())->role(), c.role);
        EXPECT_EQ(QAccessible::queryAccessibleInterface(inner)->role(), QAccessible::Client);
    }
}

// Tab walks the areas in the order given, each area's own stops in their
// order, whatever order the widgets were made in; a stop hidden for a while
// keeps its place.
TEST(Accessibility, ChainedAreasAreWalkedInTheGivenOrder) {
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* last = new QPushButton(QStringLiteral("last"), &window);
    auto* group = new QWidget(&window);
    auto* groupLayout = new QVBoxLayout(group);
    auto* inner1 = new QPushButton(QStringLiteral("inner 1"), group);
    auto* inner2 = new QPushButton(QStringLiteral("inner 2"), group);
    groupLayout->addWidget(inner1);
    groupLayout->addWidget(inner2);
    auto* first = new QPushButton(QStringLiteral("first"), &window);
    auto* skipped = new QPushButton(QStringLiteral("no tab"), &window);
    skipped->setFocusPolicy(Qt::ClickFocus);
    for (QWidget* w :
         {static_cast<QWidget*>(first), group, static_cast<QWidget*>(last), static_cast<QWidget*>(skipped)})
        column->addWidget(w);
    for (QPushButton* b : {first, inner1, inner2, last}) b->setFocusPolicy(Qt::TabFocus);

    EXPECT_EQ(Accessibility::tabStops(group), (QList<QWidget*>{inner1, inner2}));
    EXPECT_EQ(Accessibility::tabStops(first), (QList<QWidget*>{first}));
    Accessibility::chainTabOrder({first, group, skipped, last});
    window.show();
    // The walk from `first` round to it again.
    const std::vector<QWidget*> expected{inner1, inner2, last};
    EXPECT_EQ(tavrelo::test::tabWalk(first), expected);

    inner2->hide();
    EXPECT_EQ(tavrelo::test::tabWalk(first), (std::vector<QWidget*>{inner1, last}));
    inner2->show();
    EXPECT_EQ(tavrelo::test::tabWalk(first), expected);
}

} // namespace
