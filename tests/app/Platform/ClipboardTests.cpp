/*
 * Copies image files to the system clipboard and reads them back through Qt's own clipboard. A
 * single table drives the test: each row writes a file, or leaves it absent, calls copyImageFile
 * and compares the offered formats and data with the row. Rows share one clipboard, so the text
 * set at the start of a round is what a refused copy has to leave behind.
 */
#include "Platform/Clipboard.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QUrl>

using namespace tavrelo;
using namespace tavrelo::app;

namespace {

// Encodes in memory, so a row can compare the clipboard's bytes with the exact bytes written to
// disk. The 40 by 30 size is checked again on the decoded image.
QByteArray encoded(const char* format) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct Row {
    const char* name;
    QByteArray bytes;
    bool accepted;
    // Compared as an ordered list, so the order in which formats are offered matters too. For
    // "noext" the PNG content is accepted, but no image/png entry is expected.
    QStringList formats;
    const char* typed; ///< the MIME type that holds the file's own bytes, if any
};

TEST(Clipboard, AnImageFileGoesOnAsItsBytesTheImageAndTheFile) {
    const QByteArray png = encoded("PNG");
    const QByteArray jpeg = encoded("JPEG");
    const std::vector<Row> rows{
        {"shot.png", png, true,
         {"image/png", "application/x-qt-image", "text/uri-list", "x-special/gnome-copied-files"}, "image/png"},
        {"fake.png", "this is text, not a picture", false, {}, nullptr},
        {"noext", png, true, {"application/x-qt-image", "text/uri-list", "x-special/gnome-copied-files"}, nullptr},
        {"shot.jpg", jpeg, true,
         {"image/jpeg", "application/x-qt-image", "text/uri-list", "x-special/gnome-copied-files"}, "image/jpeg"},
        {"missing.png", {}, false, {}, nullptr},
    };
    test::TempDir dir;
    SystemClipboard system;
    QClipboard* clipboard = QGuiApplication::clipboard();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Replaces what the previous row copied; without it a refused row could not be told from
        // one that cleared the clipboard.
        clipboard->setText("earlier text");
        // Empty bytes mean the file is not written, so "missing.png" is a path with nothing behind
        // it.
        const QString path = row.bytes.isEmpty() ? QString::fromStdString(dir.file(row.name))
                                                 : QString::fromStdString(dir.write(row.name, row.bytes.toStdString()));
        EXPECT_EQ(system.copyImageFile(path), row.accepted);
        const QMimeData* data = clipboard->mimeData();
        ASSERT_NE(data, nullptr);
        if (!row.accepted) {
            EXPECT_EQ(clipboard->text(), "earlier text");
            continue;
        }
        EXPECT_EQ(data->formats(), row.formats);
        if (row.typed) {
            EXPECT_EQ(data->data(row.typed), row.bytes);
        }
        const QImage image = qvariant_cast<QImage>(data->imageData());
        EXPECT_EQ(image.size(), QSize(40, 30));
        ASSERT_EQ(data->urls().size(), 1);
        EXPECT_EQ(data->urls()[0].toLocalFile(), path);
        // The first line names the action and the second holds the encoded URL, with no newline at
        // the end.
        EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(path).toEncoded());
    }
}

} // namespace
