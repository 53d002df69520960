// The settings window of the real environment: real JSON defaults and the
// real autostart entry under a temporary XDG_CONFIG_HOME, opened the way the
// tray, Ctrl+, and the editor's gear button open it.
#include "SettingsFixtures.h"

#include "App/AppEnvironment.h"
#include "App/Startup.h"
#include "Logging/Log.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SwitchButton.h"
#include "Settings/AboutSettingsView.h"
#include "Settings/EditorSettingsView.h"
#include "Settings/GeneralSettingsView.h"
#include "Settings/LoginItemControls.h"
#include "Settings/SaveErrorLine.h"
#include "Settings/SettingsView.h"
#include "Settings/TrailingSwitchRow.h"
#include "app/App/EnvironmentFixture.h"
#include "support/LogCapture.h"
#include "support/VisibleTexts.h"

#include <QComboBox>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <fstream>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// Builds the environment only when it is first asked for, so a test can prepare the temporary
// folder beforehand. f comes first because data takes its path from f.dir.
struct RealSettings {
    test::EnvironmentFixture f;
    test::ScopedEnvironment data{"XDG_DATA_HOME", f.dir.path() + "/data"};
    test::LogCapture log;

    // Creates the environment on the first call and returns the same one afterwards. It starts
    // from the fixture's options and then sets two of them to null, which selects the real
    // defaults and the real autostart entry.
    AppEnvironment& environment() {
        if (!f.environment) {
            const auto storage = prepareStorage();
            EXPECT_TRUE(storage.has_value());
            auto options = f.options(*storage);
            options.defaults = nullptr;   // the real JSON defaults under XDG_CONFIG_HOME
            options.loginItems = nullptr; // the real autostart entry
            f.environment = std::make_unique<AppEnvironment>(std::move(options));
        }
        return *f.environment;
    }
    // Makes a settings request and then looks the window up by its kind. Calling it again asks for
    // the same window again, so it is no way to get a second one.
    SettingsView& open() {
        environment().openSettings();
        auto* view = qobject_cast<SettingsView*>(environment().windows().window(AppWindow::settings));
        EXPECT_NE(view, nullptr);
        return *view;
    }
    // Selects a tab and returns its widget as Page. The index and the type have to agree: 0 is
    // General, 2 is Editor and 3 is About; for a wrong pair qobject_cast gives null and the check
    // fails. Events are processed first so that the change of tab has taken effect.
    template <class Page> Page& page(SettingsView& view, int index) {
        view.tabs()->setCurrentIndex(index);
        QApplication::processEvents();
        auto* page = qobject_cast<Page*>(view.tabs()->widget(index));
        EXPECT_NE(page, nullptr);
        return *page;
    }
};

class SettingsWindowEndToEnd : public test::SettingsTest {};

TEST_F(SettingsWindowEndToEnd, OpensOnceWithItsFourTabs) {
    RealSettings s;
    SettingsView& view = s.open();
    // A second request while the window is open must find the first window and not make another.
    s.environment().openSettings();
    EXPECT_EQ(&view, s.environment().windows().window(AppWindow::settings));
    int shown = 0;
    // topLevelWidgets() lists hidden windows too, so only visible settings windows are counted.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (qobject_cast<SettingsView*>(window) && window->isVisible()) ++shown;
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(view.isVisible());
    EXPECT_EQ(view.windowTitle(), QStringLiteral("Settings"));
    for (const auto& line : s.log.lines()) EXPECT_EQ(line.message.find("not available yet"), std::string::npos);

    ASSERT_EQ(view.tabs()->count(), 4);
    QStringList titles;
    for (int i = 0; i < view.tabs()->count(); ++i) titles.append(view.tabs()->tabText(i));
    EXPECT_EQ(titles, (QStringList{"General", "Screenshots", "Editor", "About"}));
    // Indexed by tab. The Editor page at 2 is lower than General at 0 and About at 3, so the
    // window must shrink and grow with its page while its width stays 600.
    std::vector<int> heights;
    for (int i = 0; i < 4; ++i) {
        view.tabs()->setCurrentIndex(i);
        QApplication::processEvents();
        EXPECT_EQ(view.width(), 600);
        heights.push_back(view.height());
    }
    EXPECT_LT(heights[2], heights[0]);
    EXPECT_LT(heights[2], heights[3]);
    EXPECT_EQ(test::visibleTextsNamingTheMac(&view), QStringList());

    // Closing hides it; the next request shows the same window.
    view.close();
    EXPECT_FALSE(view.isVisible());
    s.environment().openSettings();
    EXPECT_EQ(&view, s.environment().windows().window(AppWindow::settings));
    EXPECT_TRUE(view.isVisible());
}

TEST_F(SettingsWindowEndToEnd, ARefusedAutostartEntryShowsTheSystemsText) {
    RealSettings s;
    const std::string config = s.f.dir.path() + "/config";
    std::filesystem::create_directories(config);
    // A plain file takes the place of the autostart folder, so no entry can be created below it.
    // This has to happen before open(), which builds the environment. The temporary stream closes
    // at the end of the statement, so the file is complete by then.
    std::ofstream(config + "/autostart") << "not a folder\n";
    auto& general = s.page<GeneralSettingsView>(s.open(), 0);
    LoginItemControls& login = *general.loginControls();
    EXPECT_FALSE(login.switchRow()->isChecked());

    QTest::mouseClick(login.switchRow()->switchButton(), Qt::LeftButton);
    EXPECT_FALSE(login.switchRow()->isChecked());
    // The expected text is taken from the model, as the wording comes from the system and is not
    // fixed here.
    const auto& error = s.environment().loginItem().lastErrorDescription();
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->empty());
    EXPECT_TRUE(login.errorLine()->isVisible());
    // Looks for the error within the line, which may have words of its own around it.
    EXPECT_TRUE(login.errorLine()->text().contains(QString::fromStdString(*error)));
}

TEST_F(SettingsWindowEndToEnd, ChoicesAreStoredInTheRealDefaults) {
    RealSettings s;
    SettingsView& view = s.open();
    auto& general = s.page<GeneralSettingsView>(view, 0);
    QTest::mouseClick(general.dockSwitch()->switchButton(), Qt::LeftButton);
    EXPECT_EQ(s.environment().activationPolicy().current(), ActivationPolicy::Kind::accessory);

    auto& editor = s.page<EditorSettingsView>(view, 2);
    // findText() gives the index of the entry and the signal passes it on as a user's pick would,
    // without opening the list.
    Q_EMIT editor.tabLimit()->activated(editor.tabLimit()->findText(QStringLiteral("10")));
    Q_EMIT editor.returnKey()->activated(editor.returnKey()->findText(QStringLiteral("Do nothing")));

    // The defaults are asked for again by name and loaded through a fresh store, so the checks
    // below read what was stored and not the page's model.
    auto domain = CoreServices().defaultsDomain(Log::subsystem);
    ASSERT_TRUE(domain);
    const AppPreferences stored = UserDefaultsPreferencesStore(domain).load();
    EXPECT_FALSE(stored.showInDock);
    // The tray icon was not clicked. It must be on, as the task bar icon is now off.
    EXPECT_TRUE(stored.showMenuBarIcon);
    EXPECT_EQ(stored.recentTabLimit, RecentTabLimit::ten);
    EXPECT_EQ(stored.returnKeyAction, ReturnKeyAction::doNothing);
    EXPECT_FALSE(general.saveError()->isVisible());
}

TEST_F(SettingsWindowEndToEnd, TheAboutRowsShowTheirPackagesNotices) {
    RealSettings s;
    auto& about = s.page<AboutSettingsView>(s.open(), 3);
    const auto& components = AboutSettingsView::components();
    // Maps the name shown on the About page to the Debian package whose notice belongs to it.
    // Components not listed here are skipped.
    const std::map<std::string, std::string> wanted{
        {"Qt", "libqt6core6"},           {"libvips", "libvips42"},
        {"Tesseract", "libtesseract5"},  {"libphonenumber", "libphonenumber8"},
        {"JSON for Modern C++ (nlohmann-json)", "nlohmann-json3-dev"},
        {"QCoro", "qcoro-qt6-dev"},      {"DejaVu fonts", "fonts-dejavu-core"},
    };
    int checked = 0;
    // One index serves both lists: the button at i belongs to the component at i, so their order
    // must stay the same.
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto found = wanted.find(components[i].name);
        if (found == wanted.end()) continue;
        SCOPED_TRACE(found->first);
        PillButton* button = about.noticeButtons()[i];
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_NE(about.sheet(), nullptr);
        QFile notice(QStringLiteral("/usr/share/doc/%1/copyright").arg(QString::fromStdString(found->second)));
        ASSERT_TRUE(notice.open(QIODevice::ReadOnly));
        EXPECT_TRUE(about.sheet()->textView()->toPlainText().contains(QString::fromUtf8(notice.readAll())));
        // Closed before the next round, so each click starts without an open sheet.
        about.sheet()->closeButton()->click();
        QApplication::processEvents();
        ++checked;
    }
    // A component that was renamed would only be skipped by the loop. Comparing with all 7 wanted
    // entries makes that a failure.
    EXPECT_EQ(checked, static_cast<int>(wanted.size()));
}

} // namespace
