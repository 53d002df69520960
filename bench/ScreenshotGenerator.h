#pragma once
// Generated screenshots of known content for the recognition benchmarks: a
// file manager's window at 1440 x 900 (UI text of 12-15 pixels) or at twice
// the density, light or dark, 41 rows: a title, 10 sidebar items and 30 file
// rows of name, date and size. Every row is drawn from fixed lists by its
// index, so each run reads the same pixels.

#include <QColor>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>

#include <algorithm>
#include <vector>

namespace tavrelo::bench {

struct Segment {
    QString text;
    QRect box;
};

struct Screenshot {
    QString name;
    QImage image;
    std::vector<Segment> known; ///< in reading order: row by row, left to right
    QRect region;               ///< a part of the file list, for reading a region
    QString path;               ///< the image as PNG, for the command-line tool
};

// Deterministic content: every row is drawn from these lists by its index.
inline const char* const sidebarItems[] = {"Favourites", "Recents",  "Applications", "Desktop",        "Documents",
                                           "Downloads",  "Pictures", "Screenshots",  "Shared with me", "Archive 2023"};
inline const char* const names[] = {"Quarterly report",
                                    "Screenshot 2024-03-14 at 10.42.17",
                                    "Invoice 00417",
                                    "Meeting notes (draft)",
                                    "Budget overview",
                                    "Travel itinerary",
                                    "Contract signed",
                                    "Project Atlas roadmap",
                                    "ada.lovelace@example.org export",
                                    "Team photo",
                                    "Release checklist v2.3",
                                    "Design review 7"};
inline const char* const extensions[] = {".pdf", ".png", ".docx", ".xlsx", ".key", ".txt"};
inline const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

struct ScreenshotTheme {
    QColor content, sidebar, bar, primary, secondary;
};
inline const ScreenshotTheme light{QColor("#ffffff"), QColor("#f2f2f7"), QColor("#ececec"), QColor("#1d1d1f"),
                                   QColor("#6e6e73")};
inline const ScreenshotTheme dark{QColor("#1e1e1e"), QColor("#2a2a2c"), QColor("#323232"), QColor("#f5f5f7"),
                                  QColor("#98989d")};

inline Screenshot makeScreenshot(int density, bool isDark) {
    const int f = density;
    const ScreenshotTheme& theme = isDark ? dark : light;
    Screenshot shot;
    shot.name = QString("%1x%2-%3").arg(1440 * f).arg(900 * f).arg(isDark ? "dark" : "light");
    shot.image = QImage(1440 * f, 900 * f, QImage::Format_ARGB32_Premultiplied);
    shot.image.fill(theme.content);
    QPainter p(&shot.image);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.fillRect(0, 0, 220 * f, 900 * f, theme.sidebar);
    p.fillRect(220 * f, 0, 1220 * f, 52 * f, theme.bar);

    auto draw = [&](const QString& text, int x, int baseline, int px, bool bold, const QColor& colour) {
        QFont font("DejaVu Sans");
        font.setPixelSize(px * f);
        font.setBold(bold);
        p.setFont(font);
        p.setPen(colour);
        p.drawText(QPoint(x * f, baseline * f), text);
        const QFontMetrics m(font);
        shot.known.push_back({text, QRect(x * f, baseline * f - m.ascent(), m.horizontalAdvance(text), m.height())});
    };
    draw("Documents - Project Atlas", 240, 32, 15, true, theme.primary);
    // Sidebar and file rows interleave by height; they are sorted into reading order below.
    for (int i = 0; i < 10; ++i) draw(sidebarItems[i], 20, 90 + i * 30, 13, false, theme.primary);
    for (int i = 0; i < 30; ++i) {
        const int y = 90 + i * 26;
        const QString name = QString("%1%2").arg(names[i % 12], extensions[(i * 7) % 6]);
        const QString date = QString("%1 %2 2024 at %3:%4")
                                 .arg(1 + (i * 11) % 28)
                                 .arg(months[(i * 5) % 12])
                                 .arg(8 + (i * 3) % 12)
                                 .arg((i * 17) % 60, 2, 10, QChar('0'));
        const QString size = QString("%1.%2 MB").arg(1 + (i * 13) % 90).arg((i * 7) % 10);
        draw(name, 240, y, 13, false, theme.primary);
        draw(date, 820, y, 12, false, theme.secondary);
        draw(size, 1160, y, 12, false, theme.secondary);
    }
    p.end();
    std::stable_sort(shot.known.begin(), shot.known.end(), [](const Segment& a, const Segment& b) {
        return a.box.center().y() != b.box.center().y() ? a.box.center().y() < b.box.center().y()
                                                        : a.box.x() < b.box.x();
    });
    shot.region = QRect(230 * f, 140 * f, 570 * f, 300 * f);
    return shot;
}

} // namespace tavrelo::bench
