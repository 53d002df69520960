/*
 * Drives real Qt file dialogs without a user. Each test starts a chooser coroutine through keep,
 * finds the visible dialog with shownDialog, checks its setup, then accepts or rejects it in code.
 * The answer arrives later through the event loop, so the tests poll a shared Outcome with
 * runUntil before comparing it. A round has to finish before the next looks for a dialog, because
 * shownDialog goes by visibility alone.
 */
#include "Platform/FileDialogs.h"

#include "support/AsyncTest.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>

#include <filesystem>

namespace tavrelo::test {
namespace {

/// The open file dialog, once it is shown.
QFileDialog* shownDialog() {
    // Stays null if no dialog becomes visible before runUntil gives up, so callers assert on the
    // result before using it.
    QFileDialog* found = nullptr;
    runUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) found = d;
        return found != nullptr;
    });
    return found;
}

// The outer optional says whether the task has finished, apart from what it returned. With T as
// optional<string>, an empty value means still waiting, while a value holding nullopt means the
// user cancelled.
template <class T> struct Outcome { std::optional<T> value; };

// Both parameters are taken by value, so they live in the coroutine's frame across the suspension.
// The shared_ptr keeps the slot valid even if a failed ASSERT ends the test before the dialog
// closes.
template <class T> QCoro::Task<void> keep(QCoro::Task<T> task, std::shared_ptr<Outcome<T>> out) {
    out->value = co_await task;
}

TEST(FileDialogs, TheFolderChooserOpensAtTheStartAndGivesTheAcceptedFolder) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("inside"));
    app::QtFileDialogs dialogs;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        auto out = std::make_shared<Outcome<std::optional<std::string>>>();
        // The returned task is dropped; completion is seen through out alone.
        keep(dialogs.chooseFolder("Choose the watched folder", dir.path(), nullptr), out);
        QFileDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), "Choose the watched folder");
        EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
        EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
        EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
        EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.path());
        EXPECT_TRUE(dialog->isModal());
        if (accept) {
            dialog->selectFile(QString::fromStdString(dir.file("inside")));
            // accept is protected in QFileDialog but public in QDialog. As it is virtual, the call
            // through the base still runs the file dialog's own version.
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the button calls it
        } else {
            dialog->reject();
        }
        // Waiting here also ends the round, so the rejecting pass does not pick up the dialog of
        // the accepting one.
        ASSERT_TRUE(runUntil([&] { return out->value.has_value(); }));
        EXPECT_EQ(*out->value, accept ? std::optional(dir.file("inside")) : std::nullopt);
    }
}

TEST(FileDialogs, TheImageChooserOffersTheLoadersTypesAndGivesTheChosenFiles) {
    TempDir dir;
    const std::string shot = dir.write("shot.png", "png");
    app::QtFileDialogs dialogs;
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept);
        auto out = std::make_shared<Outcome<std::vector<std::string>>>();
        keep(dialogs.chooseImagesToOpen(nullptr), out);
        QFileDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
        // Joined into one string because the test does not care which filter entry lists a type.
        const QString filter = dialog->nameFilters().join(' ');
        for (const char* type :
             {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.heic", "*.heif", "*.avif", "*.tif", "*.tiff", "*.gif"})
            EXPECT_TRUE(filter.contains(QString::fromUtf8(type))) << type;
        // This chooser takes no start folder, so the test points the dialog at the temporary one
        // itself.
        dialog->setDirectory(QString::fromStdString(dir.path()));
        if (accept) {
            dialog->selectFile(QString::fromStdString(shot));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog::accept, as the button calls it
        } else {
            dialog->reject();
        }
        ASSERT_TRUE(runUntil([&] { return out->value.has_value(); }));
        // Cancelling gives an empty list here, whereas the folder chooser gives nullopt.
        EXPECT_EQ(*out->value, accept ? std::vector<std::string>{shot} : std::vector<std::string>{});
    }
}

TEST(FileDialogs, TheFilesAndFoldersChooserGivesFoldersAndFilesTogether) {
    TempDir dir;
    std::filesystem::create_directory(dir.file("inside"));
    dir.write("shot.png", "png");
    app::QtFileDialogs dialogs;
    auto out = std::make_shared<Outcome<std::vector<std::string>>>();
    keep(dialogs.chooseFilesAndFolders("Add", nullptr), out);
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Add");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFiles);
    dialog->setDirectory(QString::fromStdString(dir.path()));
    // Looks up the name field inside Qt's widget dialog by its object name, so this step depends
    // on the dialog not being a native one.
    auto* names = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(names, nullptr);
    // Quoted names separated by a space stand for several entries, resolved against the directory
    // set above. The bare names "inside" and "shot.png" therefore come back as full paths, the
    // folder among them.
    names->setText("\"inside\" \"shot.png\"");
    static_cast<QDialog*>(dialog)->accept();
    ASSERT_TRUE(runUntil([&] { return out->value.has_value(); }));
    EXPECT_EQ(*out->value, (std::vector<std::string>{dir.file("inside"), dir.file("shot.png")}));
}

} // namespace
} // namespace tavrelo::test
