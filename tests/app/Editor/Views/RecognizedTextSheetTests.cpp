/*
 * Tests the sheet that presents recognized text: what it shows for empty and filled results, which
 * keys copy or close, and how closing it affects the model. Each test calls presentRecognized to
 * put a result into the model, opens a sheet for it and sends key or mouse events, then compares
 * the clipboard and the model's recognizedText. The order matters, because the sheet is built from
 * what the model holds at that moment.
 */
#include "Editor/Views/RecognizedTextSheet.h"

#include "UI/Kit/EmptyState.h"
#include "UI/Kit/PillButton.h"
#include "ViewsTestSupport.h"
#include "support/VisibleTexts.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace tavrelo;
using namespace tavrelo::app;
using namespace tavrelo::test;

namespace {

class RecognizedTextSheetTest : public EditorViewTest {
protected:
    void SetUp() override {
        EditorViewTest::SetUp();
        h.loadedCapture(1000);
        window.resize(1100, 760);
        window.show();
    }
    /// The sheet for what the model holds, opened over the window.
    std::unique_ptr<RecognizedTextSheet> openSheet() {
        // The window is the parent, but the caller's unique_ptr destroys the sheet at the end of
        // the test body, before the fixture's window goes, so it is deleted once.
        auto sheet = std::make_unique<RecognizedTextSheet>(model(), &window);
        sheet->open();
        return sheet;
    }

    QWidget window;
};

TEST_F(RecognizedTextSheetTest, AnEmptyResultShowsNoTextFoundWithoutEditorCopyOrLabel) {
    presentRecognized({});
    // An empty result is still a presentation, which is different from the model having none.
    ASSERT_TRUE(model().recognizedText());
    auto sheet = openSheet();
    EXPECT_EQ(sheet->textEdit(), nullptr);
    EXPECT_EQ(sheet->copyButton(), nullptr);
    EXPECT_FALSE(sheet->copiedLabel()->isVisible());
    auto* empty = sheet->findChild<EmptyState*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleLabel()->text(), QStringLiteral("No text found"));
    EXPECT_EQ(empty->descriptionLabel()->text(), QStringLiteral("Try selecting a larger area that contains the text."));
    EXPECT_GE(empty->height(), 180);
    EXPECT_EQ(sheet->width(), 520);
    EXPECT_TRUE(sheet->isModal());
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
}

TEST_F(RecognizedTextSheetTest, ReturnCopiesTheEditedTextAndKeepsTheSheetOpen) {
    presentRecognized({"Invoice 42", "Total 9.99"});
    auto sheet = openSheet();
    QPlainTextEdit* text = sheet->textEdit();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Invoice 42\nTotal 9.99"));
    EXPECT_TRUE(sheet->copiedLabel()->isVisible()) << "the model copied it before presenting";
    EXPECT_GE(text->parentWidget()->height(), 220);
    EXPECT_TRUE(visibleTextsNamingTheMac(sheet.get()).isEmpty())
        << visibleTextsNamingTheMac(sheet.get()).join("|").toStdString();

    // The cursor goes to the end so that the new line and the typed word are appended after the
    // last recognized line.
    text->moveCursor(QTextCursor::End);
    QTest::keyClick(text, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(text, "Paid");
    EXPECT_EQ(text->toPlainText(), QStringLiteral("Invoice 42\nTotal 9.99\nPaid")) << "Shift+Return: a new line";
    // Typing does not copy: the clipboard still holds the text from before the edit.
    EXPECT_EQ(h.clipboard.text(), QStringLiteral("Invoice 42\nTotal 9.99"));

    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        // Reset on each pass, so a match below has to come from this key press and not from the
        // one before.
        h.clipboard.setText(QStringLiteral("other"));
        QTest::keyClick(text, key);
        EXPECT_EQ(h.clipboard.text(), QStringLiteral("Invoice 42\nTotal 9.99\nPaid"));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(text->toPlainText(), QStringLiteral("Invoice 42\nTotal 9.99\nPaid")) << "no new line";
    }
    EXPECT_TRUE(sheet->copiedAgain());
    EXPECT_TRUE(model().recognizedText()) << "still presented";

    // Emptied, the sheet keeps Copy, which copies the empty text.
    text->clear();
    ASSERT_NE(sheet->copyButton(), nullptr);
    QTest::mouseClick(sheet->copyButton(), Qt::LeftButton);
    EXPECT_EQ(h.clipboard.text(), QString());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(RecognizedTextSheetTest, EscapeClosesWithoutTouchingTheClipboardAndEndsThePresentation) {
    presentRecognized({"hello"});
    auto sheet = openSheet();
    // Set after the sheet is open, since presenting has already copied "hello"; any later copy
    // would replace "kept".
    h.clipboard.setText(QStringLiteral("kept"));
    QTest::keyClicks(sheet->textEdit(), "edited ");
    QTest::keyClick(sheet->textEdit(), Qt::Key_Escape);
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(h.clipboard.text(), QStringLiteral("kept"));
    EXPECT_FALSE(model().recognizedText());
}

TEST_F(RecognizedTextSheetTest, ClosingAnOlderSheetLeavesANewerPresentation) {
    presentRecognized({"first"});
    auto sheet = openSheet();
    // The open sheet still belongs to "first" while the model now holds "second". Closing may end
    // the presentation only if it is the sheet's own, otherwise the newer text would be lost.
    presentRecognized({"second"});
    QTest::mouseClick(sheet->closeButton(), Qt::LeftButton);
    EXPECT_FALSE(sheet->isVisible());
    ASSERT_TRUE(model().recognizedText());
    EXPECT_EQ(model().recognizedText()->text, QStringLiteral("second"));
}

} // namespace
