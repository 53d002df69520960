/*
 * Checks which screenshot command is chosen and how it is started. A valid command stored in the
 * defaults is used as it stands; otherwise the launcher looks for the desktop's tool and then for
 * other known tools. Small scripts in a temporary folder stand in for the programs, and PATH is
 * pointed there so that tools installed on the machine cannot affect the result. PATH belongs to
 * the whole process, so tests that change it put it back at the end.
 */
#include "Platform/ScreenshotLauncher.h"
#include "Platform/MemoryDefaultsDomain.h"
#include "support/AsyncTest.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// Builds the stored form of a command: an array of strings with the program first and its
// arguments after it. An empty list gives an empty array, which one test uses as an invalid
// command.
DefaultsValue commandValue(const std::vector<std::string>& parts) {
    DefaultsValue::Array array;
    for (const auto& part : parts) array.push_back(DefaultsValue::fromString(part));
    return DefaultsValue::fromArray(std::move(array));
}

TEST(ScreenshotLauncher, AStoredCommandRunsWithoutAShell) {
    test::TempDir dir;
    const std::string seen = dir.file("seen");
    // The script records its argument count and first argument. It writes to a ".part" file and
    // then renames it, so the polling below cannot see "seen" before its content is complete.
    const std::string script = dir.write("tool.sh", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"" + seen + ".part\"\nmv \"" +
                                                        seen + ".part\" \"" + seen + "\"\n");
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    MemoryDefaultsDomain defaults({{ScreenshotLauncher::defaultsKey, commandValue({script, "arg with space; touch x"})}});
    ScreenshotLauncher launcher(defaults);
    ASSERT_EQ(launcher.command(), (QStringList{QString::fromStdString(script), "arg with space; touch x"}));
    test::LogCapture log;
    EXPECT_TRUE(launcher.launch());
    ASSERT_TRUE(test::runUntil([&] { return std::filesystem::exists(seen); }));
    // A count of 1 shows that the spaces and the semicolon reached the program inside a single
    // argument instead of being split or interpreted.
    EXPECT_EQ(test::readFile(seen), "1\narg with space; touch x\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
    // The capture began before launch, so a successful start has to be silent.
    EXPECT_TRUE(log.lines().empty());
}

TEST(ScreenshotLauncher, AMissingProgramLogsOneErrorAndReturns) {
    MemoryDefaultsDomain defaults({{ScreenshotLauncher::defaultsKey, commandValue({"/nonexistent/screenshot-tool"})}});
    // Installed before the launch, since the error is expected to be logged by the time launch
    // returns false.
    test::LogCapture log;
    EXPECT_FALSE(ScreenshotLauncher(defaults).launch());
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0].category, "app");
    EXPECT_EQ(log.lines()[0].level, QtCriticalMsg);
    EXPECT_NE(log.lines()[0].message.find("/nonexistent/screenshot-tool"), std::string::npos);
}

TEST(ScreenshotLauncher, AStoredValueThatIsNoCommandFallsBackToAKnownTool) {
    test::TempDir dir;
    const std::string tool = dir.write("spectacle", "#!/bin/sh\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    // Saved for the restore at the end. Only EXPECT checks stand in between, so a failed one still
    // lets the test reach it.
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.path()));
    // Three wrong shapes: a plain string instead of an array, an array with no program, and an
    // array whose element is not a string. The first is not read as a command even though it names
    // a real tool, as the expected "--region" shows.
    for (const auto& stored : {DefaultsValue::fromString("spectacle"), commandValue({}),
                               DefaultsValue::fromArray({DefaultsValue::fromInteger(3)})}) {
        MemoryDefaultsDomain defaults({{ScreenshotLauncher::defaultsKey, stored}});
        EXPECT_EQ(ScreenshotLauncher(defaults).command(), (QStringList{QString::fromStdString(tool), "--region"}));
    }
    MemoryDefaultsDomain none;
    EXPECT_EQ(ScreenshotLauncher(none).command(), (QStringList{QString::fromStdString(tool), "--region"}));
    // Nothing exists at this path, so no known tool can be found and command() has no value to
    // give.
    qputenv("PATH", QByteArray::fromStdString(dir.path() + "/empty"));
    EXPECT_FALSE(ScreenshotLauncher(none).command());
    qputenv("PATH", oldPath);
}

TEST(ScreenshotLauncher, TheDesktopsToolComesFirstAndGnomeShellFallsBackToTheKnownTools) {
    test::TempDir dir;
    auto tool = [&](const std::string& name) {
        const std::string path = dir.write(name, "#!/bin/sh\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return QString::fromStdString(path);
    };
    const QString spectacle = tool("spectacle");
    const QString flameshot = tool("flameshot");
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(dir.path()));
    MemoryDefaultsDomain none;
    struct Case {
        ScreenshotTool tool;
        QStringList expected;
    };
    // The flameshot case shows the desktop's choice winning, since the fallback cases pick
    // spectacle while both are installed.
    for (const Case& c : {Case{ScreenshotTool::flameshot, {flameshot, "gui"}},
                          Case{ScreenshotTool::spectacle, {spectacle, "--region"}},
                          // Not installed: the first known tool that is.
                          Case{ScreenshotTool::xfceScreenshooter, {spectacle, "--region"}},
                          // The shell's own UI has no command that opens it.
                          Case{ScreenshotTool::gnomeShell, {spectacle, "--region"}},
                          Case{ScreenshotTool::none, {spectacle, "--region"}}})
        EXPECT_EQ(ScreenshotLauncher(none, c.tool).command(), c.expected) << screenshotToolId(c.tool);
    // With spectacle gone, the next lookup moves on to flameshot and uses that tool's own
    // argument, "gui" instead of "--region".
    std::filesystem::remove(spectacle.toStdString());
    EXPECT_EQ(ScreenshotLauncher(none).command(), (QStringList{flameshot, "gui"}));
    qputenv("PATH", oldPath);
}

} // namespace
