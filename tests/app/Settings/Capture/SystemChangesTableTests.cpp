/*
 * Checks how planned changes to the screenshot settings are presented, first as plain text and
 * then as table rows. The text is tested through display(), which needs no widget and takes the
 * home folder as an argument. The rows are read through Qt's accessibility interface, so the
 * second test sees what a screen reader would be told. Row 0 is the header, and the changes follow
 * in the order they were given.
 */
#include "Settings/Capture/SystemChangesTable.h"

#include "UI/Wording.h"

#include <gtest/gtest.h>

#include <QAccessible>

namespace tavrelo::app {
namespace {

using Setting = SystemSettingChange::Setting;
using Value = ScreenshotPreferenceValue;

// The same value reads differently depending on its setting: true is "On" for the thumbnail but
// plain "true" for a location. Target names are matched regardless of case, so "cLiPbOaRd" becomes
// the word for the clipboard, while an unknown one such as "Mail" keeps its spelling.
TEST(SystemChangesTable, DisplayTable) {
    struct Case {
        Value value;
        Setting setting;
        QString shown;
    };
    // Passed in explicitly, so the shortening to "~" does not depend on who runs the test.
    const QString home = QStringLiteral("/home/ana");
    const std::vector<Case> cases{
        {Value::string("/home/ana/Pictures"), Setting::location, "~/Pictures"},
        {Value::string("/home/ana"), Setting::location, "~"},
        // A sibling of home that only starts with its name is not inside it.
        {Value::string("/home/anabel/Pictures"), Setting::location, "/home/anabel/Pictures"},
        {Value::string("/srv/shots"), Setting::location, "/srv/shots"},
        {Value::string("File"), Setting::target, Wording::text("File")},
        {Value::string("cLiPbOaRd"), Setting::target, Wording::text("Clipboard")},
        {Value::string("preview"), Setting::target, Wording::text("Preview app")},
        {Value::string("Mail"), Setting::target, "Mail"},
        // A thumbnail stored as text stays text.
        {Value::string("YES"), Setting::thumbnail, "YES"},
        {Value::boolean(true), Setting::thumbnail, Wording::text("On")},
        {Value::boolean(false), Setting::thumbnail, Wording::text("Off")},
        {Value::boolean(true), Setting::location, "true"},
        {Value::boolean(false), Setting::target, "false"},
        {Value::absent(), Setting::location, Wording::text("Default (Desktop)")},
        {Value::absent(), Setting::target, Wording::text("Default (file)")},
        {Value::absent(), Setting::thumbnail, Wording::text("Default (on)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SystemChangesTable::display(c.value, c.setting, home), c.shown) << c.shown.toStdString();
    // The case above compares one Wording result with another; this pins the words the user
    // actually reads.
    EXPECT_EQ(Wording::text("Preview app"), "Image viewer");
}

// Without an accessible interface the name is empty, so the contains() checks fail instead of
// crashing.
QString accessibleName(QWidget* row) {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

TEST(SystemChangesTable, RowsAreOneElementEachAndAnUnchangedRowSaysNoChange) {
    SystemChangesTable empty;
    ASSERT_EQ(empty.rows().size(), 1); // only the header
    EXPECT_TRUE(accessibleName(empty.rows()[0]).contains(Wording::text("Current")));

    SystemChangesTable table({
        {Setting::location, "location", Value::string("/elsewhere"), Value::string("/srv/planned"), true},
        {Setting::target, "target-screenshot", Value::string("file"), Value::string("file"), false},
    });
    // A definite width gives the column checks at the end something to be measured against.
    table.resize(500, table.sizeHint().height());
    table.show();
    ASSERT_EQ(table.rows().size(), 3);
    const QString changed = accessibleName(table.rows()[1]);
    EXPECT_TRUE(changed.contains("location")) << changed.toStdString();
    EXPECT_TRUE(changed.contains("/srv/planned"));
    const QString unchanged = accessibleName(table.rows()[2]);
    EXPECT_TRUE(unchanged.contains(Wording::text("No change"))) << unchanged.toStdString();
    EXPECT_TRUE(unchanged.contains("target-screenshot"));
    // Its planned value is not shown, only its current one.
    EXPECT_EQ(unchanged.count(Wording::text("File")), 1);
    // A row without accessible children is read out as one sentence, not cell by cell.
    for (QWidget* row : table.rows()) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->childCount(), 0);
    }
    // The columns share the table's width and never overlap.
    const auto c = table.columns();
    // At least 12 pixels must stay free between neighbouring columns.
    EXPECT_GE(c.second, c.first + c.firstWidth + 12);
    EXPECT_GE(c.third, c.second + c.secondWidth + 12);
    EXPECT_LE(c.third + c.thirdWidth, table.width());

    // New changes replace the old rows instead of being added to them, so just the header is left.
    table.setChanges({});
    EXPECT_EQ(table.rows().size(), 1);
}

} // namespace
} // namespace tavrelo::app
