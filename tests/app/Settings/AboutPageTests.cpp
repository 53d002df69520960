/*
 * Checks the About page: how the licence text is joined from files, how a version is formatted,
 * and how the buttons open a sheet with the text. A press on a button makes the page show a sheet,
 * which tests reach through sheet(); closing may delete it, so the pointer is fetched again after
 * each press. Some tests depend on the machine they run on, as they read the notices under
 * /usr/share/doc and the library versions in the rows.
 */
#include "SettingsFixtures.h"

#include "UI/Kit/PillButton.h"
#include "Settings/AboutSettingsView.h"
#include "support/TempDir.h"
#include "support/VisibleTexts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

class AboutPage : public test::SettingsTest {};

// Spelled out here and not taken from the view, so that a changed divider there makes the tests
// fail.
const QString separator = QStringLiteral("\n\n———\n\n");

TEST_F(AboutPage, TheLicenceTextJoinsWhatIsThereAndSkipsWhatIsNotUtf8) {
    struct Case {
        const char* name;
        std::optional<std::string> license;
        std::optional<std::string> patents;
        QString expected;
    };
    // The bytes 0xFF and 0xFE cannot occur in UTF-8, so that licence is dropped as a whole and no
    // separator is left in front of the patents. With both texts valid the result is licence,
    // separator, patents, and each keeps its final newline.
    const Case cases[] = {
        {"only patents", std::nullopt, "Patent grant\n", QStringLiteral("Patent grant\n")},
        {"both", "Licence ©\n", "Patent grant\n", QStringLiteral("Licence ©\n") + separator + "Patent grant\n"},
        {"licence not UTF-8", std::string("Licence \xff\xfe\n"), "Patent grant\n", QStringLiteral("Patent grant\n")},
        {"none", std::nullopt, std::nullopt, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new directory for each case keeps the files of one case out of the next. An empty
        // optional writes no file, which keeps a missing text apart from an unreadable one.
        test::TempDir root;
        if (c.license) root.write("libwebp-LICENSE.txt", *c.license);
        if (c.patents) root.write("libwebp-PATENTS.txt", *c.patents);
        EXPECT_EQ(AboutSettingsView::licenseText(QString::fromStdString(root.path())), c.expected);
    }
}

TEST_F(AboutPage, TheBuiltInTextsAreLibwebpsLicenceAndPatentGrant) {
    const QString text = AboutSettingsView::licenseText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Copyright (C) 2010, Google Inc.")));
    EXPECT_TRUE(text.contains(separator));
    EXPECT_TRUE(text.contains(QStringLiteral("Additional IP Rights Grant (Patents)")));
}

TEST_F(AboutPage, TheVersionShowsAQuestionMarkForWhatIsMissing) {
    EXPECT_EQ(AboutSettingsView::version("2.1", "57"), QStringLiteral("2.1 (57)"));
    EXPECT_EQ(AboutSettingsView::version("", ""), QStringLiteral("? (?)"));
    // Each part falls back on its own, so a known version with an empty build number still shows
    // the version.
    EXPECT_EQ(AboutSettingsView::version("2.1", ""), QStringLiteral("2.1 (?)"));
}

TEST_F(AboutPage, EachPressReadsTheTextsAgainAndReturnCloses) {
    test::TempDir root;
    root.write("libwebp-LICENSE.txt", "First\n");
    QWidget window;
    // The window is the parent and deletes the page, so the raw pointer needs no cleanup but must
    // not be used after the window is gone.
    auto* page = new AboutSettingsView(&window);
    page->setLicenseRoot(QString::fromStdString(root.path()));
    window.show();

    QTest::mouseClick(page->webpButton(), Qt::LeftButton);
    ASSERT_NE(page->sheet(), nullptr);
    EXPECT_TRUE(page->sheet()->isVisible());
    EXPECT_EQ(page->sheet()->windowModality(), Qt::WindowModal);
    EXPECT_EQ(page->sheet()->textView()->toPlainText(), QStringLiteral("First\n"));
    EXPECT_TRUE(page->sheet()->textView()->isReadOnly());
    // Return closes it, also while the text has the focus.
    QPointer<LicenseSheet> first = page->sheet();
    QTest::keyClick(first->textView(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(first.isNull() || !first->isVisible(), 30000);

    // Only the file changes, not the root: the second sheet shows the new text only if the press
    // reads the file again instead of using a kept copy.
    root.write("libwebp-LICENSE.txt", "Second\n");
    QTest::mouseClick(page->webpButton(), Qt::LeftButton);
    ASSERT_NE(page->sheet(), nullptr);
    EXPECT_EQ(page->sheet()->textView()->toPlainText(), QStringLiteral("Second\n"));
    QTest::keyClick(page->sheet(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(page->sheet() == nullptr || !page->sheet()->isVisible(), 30000);

    // No texts at all: the sheet still opens, empty.
    page->setLicenseRoot(QString::fromStdString(root.path()) + QStringLiteral("/missing"));
    QTest::mouseClick(page->webpButton(), Qt::LeftButton);
    ASSERT_NE(page->sheet(), nullptr);
    EXPECT_TRUE(page->sheet()->isVisible());
    EXPECT_EQ(page->sheet()->textView()->toPlainText(), QString());
}

TEST_F(AboutPage, EachComponentsButtonShowsItsPackagesNotice) {
    QWidget window;
    auto* page = new AboutSettingsView(&window);
    window.show();
    const auto& components = AboutSettingsView::components();
    // Buttons and components are matched by index, so the sizes must agree before the loop uses i
    // for both lists.
    ASSERT_EQ(page->noticeButtons().size(), components.size());
    for (std::size_t i = 0; i < components.size(); ++i) {
        const auto& component = components[i];
        SCOPED_TRACE(component.name);
        PillButton* button = page->noticeButtons()[i];
        ASSERT_NE(button, nullptr) << "every listed package is installed by scripts/install-deps.sh";
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_NE(page->sheet(), nullptr);
        const QString text = page->sheet()->textView()->toPlainText();
        // One component can consist of several packages. The sheet must hold the whole notice of
        // each, so the text is searched for every notice and not compared with a single one.
        for (const char* package : component.packages) {
            QFile notice(QStringLiteral("/usr/share/doc/%1/copyright").arg(QLatin1String(package)));
            ASSERT_TRUE(notice.open(QIODevice::ReadOnly)) << package;
            EXPECT_TRUE(text.contains(QString::fromUtf8(notice.readAll()))) << package;
        }
        page->sheet()->closeButton()->click();
        // Lets pending events from closing the sheet run before the next round presses another
        // button.
        QApplication::processEvents();
    }
}

TEST_F(AboutPage, RowsNameVersionPurposeAndLicence) {
    QWidget window;
    auto* page = new AboutSettingsView(&window);
    const QString texts = test::visibleTexts(page).join(QStringLiteral("\n"));
    // qVersion() gives the version of the Qt library loaded at run time, which can differ from the
    // headers used for building.
    EXPECT_TRUE(texts.contains(QStringLiteral("Qt %1 — ").arg(QLatin1String(qVersion()))));
    EXPECT_TRUE(texts.contains(QRegularExpression(QStringLiteral("libvips 8\\.\\d+\\.\\d+ — "))));
    EXPECT_TRUE(texts.contains(QRegularExpression(QStringLiteral("Tesseract 5\\.\\d+\\.\\d+ — "))));
    EXPECT_TRUE(texts.contains(QRegularExpression(QStringLiteral("libwebp \\d+\\.\\d+\\.\\d+ — WebP encoding\\."))));
    EXPECT_TRUE(texts.contains(QRegularExpression(QStringLiteral("QCoro \\d+\\.\\d+\\.\\d+ — "))));
    // Catches a row with a bare question mark as its version, including rows that none of the
    // patterns above covers.
    EXPECT_FALSE(texts.contains(QStringLiteral(" ? — ")));
    EXPECT_TRUE(test::visibleTextsNamingTheMac(page).isEmpty());
}

} // namespace
