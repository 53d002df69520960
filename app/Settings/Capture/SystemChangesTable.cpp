/*
 * Paints a comparison of screenshot settings in three columns: the setting, what it holds now and
 * what it would hold. The table keeps the changes and builds a header widget and one row widget
 * per change in a vertical layout. The rows store no column positions; they ask the table's
 * columns() whenever they paint, which is what lines separate widgets up with each other. That
 * holds only while columns() measures the same texts in the same fonts as the rows draw, so a
 * change to one side has to be made on the other.
 */
#include "Settings/Capture/SystemChangesTable.h"

#include "UI/Formatters.h"
#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QFontDatabase>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

namespace tavrelo::app {
namespace {

constexpr int columnSpacing = 12;
constexpr int rowSpacing = 7;
// Used both to measure and to draw the third column: a new value's text starts 12 + 4 = 16 pixels
// into it.
constexpr int arrowSize = 12;
constexpr int arrowGap = 4;

QFont headerFont() { return Theme::font(Theme::pixelSize(TextStyle::caption), QFont::DemiBold); }
QFont titleFont() { return Theme::font(TextStyle::callout); }
QFont newValueFont() { return Theme::font(Theme::pixelSize(TextStyle::callout), QFont::Medium); }
QFont keyFont() {
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(int(Theme::pixelSize(TextStyle::caption)));
    return font;
}

int textWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

// Also read by columns(), so the header words count towards the column widths. The index is not
// checked: column has to be 0, 1 or 2.
QString headerText(int column) {
    static const char* texts[] = {"macOS setting", "Current", "New"};
    return Wording::text(texts[column]);
}

class HeaderRow final : public QWidget {
public:
    // The table becomes the parent and so owns the row. QWidget takes a non-const parent, hence
    // the cast; the row reads the table only through its const reference.
    explicit HeaderRow(const SystemChangesTable& table) : QWidget(const_cast<SystemChangesTable*>(&table)), table_(table) {
        setAccessibleName(QStringList{headerText(0), headerText(1), headerText(2)}.join(QStringLiteral(", ")));
        setFixedHeight(QFontMetrics(headerFont()).height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(headerFont());
        painter.setPen(Theme::secondaryText());
        const auto c = table_.columns();
        const std::pair<int, int> spans[] = {{c.first, c.firstWidth}, {c.second, c.secondWidth}, {c.third, c.thirdWidth}};
        for (int i = 0; i < 3; ++i) {
            const QRect box(spans[i].first, 0, spans[i].second, height());
            painter.drawText(box, Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(headerText(i), Qt::ElideRight, box.width()));
        }
    }

private:
    const SystemChangesTable& table_;
};

class ChangeRow final : public QWidget {
public:
    ChangeRow(const SystemChangesTable& table, SystemSettingChange change)
        : QWidget(const_cast<SystemChangesTable*>(&table)), table_(table), change_(std::move(change)) {
        // One title line above one key line; the two values share the title line.
        setFixedHeight(QFontMetrics(titleFont()).height() + QFontMetrics(keyFont()).height());
        // The accessible name carries the full texts, even where painting has to elide them.
        const QString third = change_.isChange ? QStringLiteral("→ ") + newText() : Wording::text("No change");
        setAccessibleName(QStringList{SystemChangesTable::title(change_.setting), QString::fromStdString(change_.key),
                                      currentText(), third}
                              .join(QStringLiteral(", ")));
    }

    QString currentText() const { return SystemChangesTable::display(change_.current, change_.setting); }
    QString newText() const { return SystemChangesTable::display(change_.newValue, change_.setting); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // Set before anything is drawn, so it dims the text of the whole row.
        painter.setOpacity(change_.isChange ? 1.0 : 0.6);
        const auto c = table_.columns();
        const int titleHeight = QFontMetrics(titleFont()).height();

        painter.setFont(titleFont());
        painter.setPen(Theme::primaryText());
        painter.drawText(QRect(c.first, 0, c.firstWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(SystemChangesTable::title(change_.setting), Qt::ElideRight,
                                                          c.firstWidth));
        painter.setFont(keyFont());
        painter.setPen(Theme::secondaryText());
        painter.drawText(QRect(c.first, titleHeight, c.firstWidth, height() - titleHeight),
                         Qt::AlignLeft | Qt::AlignTop,
                         painter.fontMetrics().elidedText(QString::fromStdString(change_.key), Qt::ElideMiddle,
                                                          c.firstWidth));

        // No new pen is set: the secondary colour chosen for the key also serves the current value
        // and, below, "No change".
        painter.setFont(titleFont());
        painter.drawText(QRect(c.second, 0, c.secondWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         painter.fontMetrics().elidedText(currentText(), Qt::ElideMiddle, c.secondWidth));

        if (change_.isChange) {
            const QRectF arrow(c.third, (titleHeight - arrowSize) / 2.0, arrowSize, arrowSize);
            painter.drawPixmap(arrow.topLeft(), Symbols::pixmap(QStringLiteral("arrow.right"),
                                                                QSize(arrowSize, arrowSize), Theme::accent(),
                                                                devicePixelRatioF()));
            painter.setFont(newValueFont());
            painter.setPen(Theme::primaryText());
            const int left = c.third + arrowSize + arrowGap;
            // A third column narrower than the arrow and its gap would give a negative width; it
            // becomes 0 instead.
            const int width = std::max(0, c.thirdWidth - arrowSize - arrowGap);
            painter.drawText(QRect(left, 0, width, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(newText(), Qt::ElideMiddle, width));
        } else {
            painter.drawText(QRect(c.third, 0, c.thirdWidth, titleHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             painter.fontMetrics().elidedText(Wording::text("No change"), Qt::ElideRight,
                                                              c.thirdWidth));
        }
    }

private:
    const SystemChangesTable& table_;
    SystemSettingChange change_;
};

} // namespace

SystemChangesTable::SystemChangesTable(std::vector<SystemSettingChange> changes, QWidget* parent)
    : QWidget(parent), layout_(new QVBoxLayout(this)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(rowSpacing);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setChanges(std::move(changes));
}

// The new changes have to be stored before rebuild(), which makes the rows from changes_.
void SystemChangesTable::setChanges(std::vector<SystemSettingChange> changes) {
    changes_ = std::move(changes);
    rebuild();
}

QList<QWidget*> SystemChangesTable::rows() const { return rows_; }

// Replaces every row widget, so pointers taken from rows() earlier are invalid afterwards. The
// header lands at index 0 and changes_[i] at index i + 1.
void SystemChangesTable::rebuild() {
    // Deleting a child widget also takes it out of the layout. The deletion is immediate, so this
    // must not run from within an event handler of one of the rows.
    for (QWidget* row : rows_) delete row;
    rows_.clear();
    rows_.append(new HeaderRow(*this));
    for (const SystemSettingChange& change : changes_) rows_.append(new ChangeRow(*this, change));
    for (QWidget* row : rows_) layout_->addWidget(row);
    // The number of rows decides the height, so the surrounding layout has to ask for the size
    // again.
    updateGeometry();
    update();
}

QString SystemChangesTable::title(SystemSettingChange::Setting setting) {
    switch (setting) {
    case SystemSettingChange::Setting::location: return Wording::text("Save to");
    case SystemSettingChange::Setting::target: return Wording::text("Save as");
    case SystemSettingChange::Setting::thumbnail: return Wording::text("Floating thumbnail");
    }
    return {};
}

// Tries the value as a string, then as a bool; a value that is neither reads as the setting's
// default. Painting, measuring and the accessible names all take their value texts from here.
QString SystemChangesTable::display(const ScreenshotPreferenceValue& value, SystemSettingChange::Setting setting,
                                    const QString& home) {
    using Setting = SystemSettingChange::Setting;
    if (const std::string* text = value.stringValue()) {
        const QString s = QString::fromStdString(*text);
        switch (setting) {
        case Setting::location: return Formatters::abbreviatingHome(s, home);
        case Setting::target: {
            // Compared without regard to case, so "Clipboard" and "clipboard" read the same. An
            // unknown target is shown as it is stored, in its own case.
            const QString lower = s.toLower();
            if (lower == QLatin1String("file")) return Wording::text("File");
            if (lower == QLatin1String("clipboard")) return Wording::text("Clipboard");
            if (lower == QLatin1String("preview")) return Wording::text("Preview app");
            return s;
        }
        case Setting::thumbnail: return s;
        }
    }
    if (const bool* flag = value.boolValue()) {
        // Only the thumbnail is a switch to the user; a bool stored for another setting is shown
        // literally as true or false.
        if (setting == Setting::thumbnail) return Wording::text(*flag ? "On" : "Off");
        return *flag ? QStringLiteral("true") : QStringLiteral("false");
    }
    switch (setting) {
    case Setting::location: return Wording::text("Default (Desktop)");
    case Setting::target: return Wording::text("Default (file)");
    case Setting::thumbnail: return Wording::text("Default (on)");
    }
    return {};
}

// Takes the widest text of each column, header included, and fits the result to the table's
// present width. Nothing is cached, so new changes or a new width take effect at the next paint.
SystemChangesTable::Columns SystemChangesTable::columns() const {
    int first = textWidth(headerFont(), headerText(0));
    int second = textWidth(headerFont(), headerText(1));
    int third = textWidth(headerFont(), headerText(2));
    for (const SystemSettingChange& change : changes_) {
        first = std::max({first, textWidth(titleFont(), title(change.setting)),
                          textWidth(keyFont(), QString::fromStdString(change.key))});
        second = std::max(second, textWidth(titleFont(), display(change.current, change.setting)));
        // Follows the two ways ChangeRow paints this column: arrow, gap and medium-weight text for
        // a change, plain callout text otherwise.
        third = std::max(third, change.isChange ? arrowSize + arrowGap +
                                                      textWidth(newValueFont(), display(change.newValue, change.setting))
                                                : textWidth(titleFont(), Wording::text("No change")));
    }
    Columns c;
    c.firstWidth = first + 1;
    // What the last two columns share. With a width of 400 and a measured first column of 120,
    // rest is 400 - 121 - 24 = 255. If second is 200 and third is 80, the second column gets
    // min(201, max(174, 127)) = 174 and the third 81. If third is 180 instead, the half applies:
    // 127 and 128.
    const int rest = std::max(0, width() - c.firstWidth - 2 * columnSpacing);
    // The current values give way first, down to half of what is left.
    c.secondWidth = std::min(second + 1, std::max(rest - third - 1, rest / 2));
    // The last column takes whatever remains, so spare width ends up on the right.
    c.thirdWidth = std::max(0, rest - c.secondWidth);
    c.second = c.firstWidth + columnSpacing;
    c.third = c.second + c.secondWidth + columnSpacing;
    return c;
}

// The column positions depend on the table's width, so every row has to be painted again with the
// new ones.
void SystemChangesTable::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (QWidget* row : rows_) row->update();
}

} // namespace tavrelo::app
