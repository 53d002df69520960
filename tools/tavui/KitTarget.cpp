// The kit gallery: every shared piece of the interface in each of its states,
// the colours, the symbols and the text styles, on one page.
#include "Target.h"

#include "UI/Kit/Card.h"
#include "UI/Kit/ElidedLabel.h"
#include "UI/Kit/EmptyState.h"
#include "UI/Kit/FloatingPanelFrame.h"
#include "UI/Kit/IconButton.h"
#include "UI/Kit/PillButton.h"
#include "UI/Kit/SegmentedControl.h"
#include "UI/Kit/Spinner.h"
#include "UI/Kit/SymbolView.h"
#include "UI/Kit/ToolbarSeparator.h"
#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"

#include <QApplication>
#include <QEnterEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <functional>

namespace {
namespace kit_target {

using namespace tavrelo::app;

// Name of the dynamic property that putInState() sets and hoverMarked() looks for. It carries the
// wish for a hover from building the page to the later step that sends the event.
constexpr const char* hoverMark = "tavuiHover";

QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::font(TextStyle::caption));
    Theme::useSecondaryText(label);
    return label;
}

// Stacks an item over its caption. The item is reparented to the box, so callers can pass a widget
// without a parent and need not delete it.
QWidget* captioned(QWidget* item, const QString& text) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    item->setParent(box);
    layout->addWidget(item, 0, Qt::AlignHCenter);
    layout->addWidget(caption(text, box), 0, Qt::AlignHCenter);
    return box;
}

// Lays items out from the left. Bottom alignment keeps the captions on one line when the items
// above them differ in height, and the final stretch takes the spare width so that the gaps stay
// at the given spacing.
QWidget* row(const std::vector<QWidget*>& items, int spacing = 14) {
    auto* box = new QWidget;
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* item : items) layout->addWidget(item, 0, Qt::AlignBottom);
    layout->addStretch(1);
    return box;
}

// A colour sample that holds a function instead of a colour. The function is called at each paint,
// so a repaint after a theme change shows the new value without rebuilding the page.
class Swatch final : public QWidget {
public:
    explicit Swatch(std::function<QColor()> color) : color_(std::move(color)) { setFixedSize(56, 36); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The half-pixel inset puts the middle of the one-pixel outline on pixel centres. For the
        // 56 by 36 widget the box runs from 0.5 to 55.5 across and from 0.5 to 35.5 down, so the
        // line stays sharp and inside the widget.
        painter.setRenderHint(QPainter::Antialiasing);
        // On the panel colour with a hairline, so translucent colours show.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath shape;
        shape.addRoundedRect(box, 6, 6);
        // The panel colour has to go down first. An opaque sample covers it, while a translucent
        // one blends with it as it would on a real panel.
        painter.fillPath(shape, Theme::color(ThemeColor::panel));
        painter.fillPath(shape, color_());
        painter.setPen(QPen(Theme::secondaryText(), 1.0));
        painter.drawPath(shape);
    }

private:
    std::function<QColor()> color_;
};

// Puts a headline above the content and takes ownership of the content through its new parent.
QWidget* section(const QString& title, QWidget* content) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* heading = new QLabel(title, box);
    heading->setFont(Theme::font(TextStyle::headline));
    layout->addWidget(heading);
    content->setParent(box);
    layout->addWidget(content);
    return box;
}

QWidget* swatches() {
    struct Entry {
        const char* name;
        std::function<QColor()> color;
    };
    // Each entry wraps its theme call in a lambda, so the colour is looked up when the swatch
    // paints and not when this list is built.
    const std::vector<Entry> entries{
        {"canvas", [] { return Theme::color(ThemeColor::canvas); }},
        {"bar", [] { return Theme::color(ThemeColor::bar); }},
        {"panel", [] { return Theme::color(ThemeColor::panel); }},
        {"raised", [] { return Theme::color(ThemeColor::raised); }},
        {"border", [] { return Theme::color(ThemeColor::border); }},
        {"hover", [] { return Theme::color(ThemeColor::hover); }},
        {"selection", [] { return Theme::color(ThemeColor::selection); }},
        {"primary", [] { return Theme::primaryText(); }},
        {"secondary", [] { return Theme::secondaryText(); }},
        {"accent", [] { return Theme::accent(); }},
        {"green", [] { return Theme::green(); }},
        {"orange", [] { return Theme::orange(); }},
        {"red", [] { return Theme::red(); }},
    };
    std::vector<QWidget*> items;
    for (const Entry& e : entries) items.push_back(captioned(new Swatch(e.color), QString::fromLatin1(e.name)));
    return row(items, 10);
}

// The looks a button can be shown in. The two active values concern icon buttons only; pills()
// leaves them out.
enum class State { normal, hovered, pressed, disabled, active, activeHovered };

const char* stateName(State s) {
    switch (s) {
    case State::normal: return "normal";
    case State::hovered: return "hovered";
    case State::pressed: return "pressed";
    case State::disabled: return "disabled";
    case State::active: return "active";
    case State::activeHovered: return "active, hovered";
    }
    // The switch has no default, so a compiler can warn about a new State without a name. This
    // return covers values outside the enumeration.
    return "";
}

// Applies what any QAbstractButton can show. Pressed and disabled take effect at once, but a hover
// is only marked here and is sent by hoverMarked(). The active part of a state is left to the
// caller, because the base class has no such setting.
void putInState(QAbstractButton* button, State state) {
    if (state == State::hovered || state == State::activeHovered) button->setProperty(hoverMark, true);
    if (state == State::pressed) button->setDown(true);
    if (state == State::disabled) button->setEnabled(false);
}

QWidget* iconButtons(int size) {
    std::vector<QWidget*> items;
    for (State s : {State::normal, State::hovered, State::pressed, State::disabled, State::active,
                    State::activeHovered}) {
        auto* button = new IconButton(QStringLiteral("arrow.uturn.backward"), size);
        // Active is set apart from the hover, so activeHovered gets both: the flag here and the
        // hover mark from putInState().
        button->setActive(s == State::active || s == State::activeHovered);
        putInState(button, s);
        items.push_back(captioned(button, QString::fromLatin1(stateName(s))));
    }
    // An extra sample in the normal state, with an empty symbol name and a text in its place.
    auto* text = new IconButton(QString(), size);
    text->setText(QStringLiteral("Aa"));
    items.push_back(captioned(text, QStringLiteral("text")));
    return row(items);
}

// Shows one of the two pill styles. The flag picks the label and the symbol as well as the style,
// so prominent pills read "Save" and the others "Copy".
QWidget* pills(bool prominent) {
    std::vector<QWidget*> items;
    for (State s : {State::normal, State::hovered, State::pressed, State::disabled}) {
        auto* button = new PillButton(prominent ? QStringLiteral("Save") : QStringLiteral("Copy"),
                                      prominent ? QStringLiteral("square.and.arrow.down") : QStringLiteral("doc.on.doc"),
                                      prominent);
        putInState(button, s);
        items.push_back(captioned(button, QString::fromLatin1(stateName(s))));
    }
    // An empty symbol name gives the pill that has text alone.
    auto* plain = new PillButton(QStringLiteral("Add Images…"), QString(), prominent);
    items.push_back(captioned(plain, QStringLiteral("no symbol")));
    return row(items);
}

QWidget* panels() {
    auto* card = new Card(QStringLiteral("General"), new QLabel(QStringLiteral("Open at login")));
    card->setFixedWidth(300);
    std::vector<QWidget*> items{captioned(card, QStringLiteral("card"))};
    // The same zoom bar is built twice, so the two corner radii can be compared with equal
    // content. Its layout belongs to the panel, which thereby becomes the parent of the buttons,
    // label and separator added to it.
    for (int radius : {12, 10}) {
        auto* panel = new FloatingPanelFrame(radius);
        auto* layout = new QHBoxLayout(panel);
        layout->setContentsMargins(8, 6, 8, 6);
        layout->setSpacing(2);
        layout->addWidget(new IconButton(QStringLiteral("minus"), 24));
        auto* zoom = new QLabel(QStringLiteral("100%"));
        zoom->setFont(Theme::font(TextStyle::callout));
        layout->addWidget(zoom);
        layout->addWidget(new IconButton(QStringLiteral("plus"), 24));
        layout->addWidget(new ToolbarSeparator);
        layout->addWidget(new IconButton(QStringLiteral("arrow.up.left.and.arrow.down.right"), 24));
        items.push_back(captioned(panel, QStringLiteral("panel, radius %1, separator").arg(radius)));
    }
    return row(items);
}

QWidget* controls() {
    auto* selected = new SegmentedControl({QStringLiteral("PNG"), QStringLiteral("JPEG"), QStringLiteral("WebP")});
    // Indexes start at zero, so 1 selects "JPEG".
    selected->setSelectedIndex(1);
    auto* none = new SegmentedControl({QStringLiteral("System"), QStringLiteral("Light"), QStringLiteral("Dark")});
    // An absent index stands for no selection, which is a state of its own and not the same as
    // index 0.
    none->setSelectedIndex(std::nullopt);
    auto* elided = new ElidedLabel(QStringLiteral("/home/alice/Pictures/Screenshots/Screenshot 2026-01-05 at 15.04.12.png"));
    // The width is held well below what the path needs, so the label has to shorten it.
    elided->setFixedWidth(220);
    return row({captioned(selected, QStringLiteral("segmented, selected")),
                captioned(none, QStringLiteral("segmented, none")), captioned(new Spinner, QStringLiteral("spinner")),
                captioned(elided, QStringLiteral("elided label"))});
}

QWidget* emptyState() {
    auto* empty = new EmptyState(QStringLiteral("photo.on.rectangle"), QStringLiteral("No screenshots yet"),
                                 QStringLiteral("New screenshots from the watched folder open here."));
    empty->setAction(QStringLiteral("Capture"), QStringLiteral("camera"), true);
    // The fixed size gives the empty state an area to fill, since the page's column would
    // otherwise decide its extent.
    empty->setFixedSize(340, 230);
    return empty;
}

QWidget* symbols() {
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setHorizontalSpacing(18);
    layout->setVerticalSpacing(6);
    constexpr int columns = 4;
    // The names come from the symbol set itself, so a symbol added to that list appears here
    // without a change to this function.
    const QStringList& names = Symbols::names();
    for (int i = 0; i < names.size(); ++i) {
        auto* cell = new QWidget(grid);
        auto* cellLayout = new QHBoxLayout(cell);
        cellLayout->setContentsMargins(0, 0, 0, 0);
        cellLayout->setSpacing(8);
        cellLayout->addWidget(new SymbolView(names[i], 20, [] { return Theme::primaryText(); }, cell));
        auto* name = new QLabel(names[i], cell);
        name->setFont(Theme::font(TextStyle::subheadline));
        cellLayout->addWidget(name);
        cellLayout->addStretch(1);
        // Fills the grid row by row. With four columns, index 6 lands in row 1, column 2, as 6 / 4
        // is 1 and 6 % 4 is 2.
        layout->addWidget(cell, i / columns, i % columns);
    }
    return grid;
}

QWidget* textStyles() {
    struct Entry {
        TextStyle style;
        const char* name;
    };
    // The sizes and weights in these names are plain text and are not read from Theme. When a
    // style changes there, its label here must be edited by hand.
    const std::vector<Entry> entries{{TextStyle::largeTitle, "Large title 26"}, {TextStyle::title, "Title 22"},
                                     {TextStyle::title2, "Title 2 17"},         {TextStyle::title3, "Title 3 15"},
                                     {TextStyle::headline, "Headline 13 semibold"}, {TextStyle::body, "Body 13"},
                                     {TextStyle::callout, "Callout 12"},        {TextStyle::subheadline, "Subheadline 11"},
                                     {TextStyle::caption, "Caption 10"}};
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (const Entry& e : entries) {
        auto* label = new QLabel(QString::fromLatin1(e.name), box);
        label->setFont(Theme::font(e.style));
        layout->addWidget(label);
    }
    // Uses the body font again, so that only the colour differs from the body sample above.
    auto* secondary = new QLabel(QStringLiteral("Secondary body text"), box);
    secondary->setFont(Theme::font(TextStyle::body));
    Theme::useSecondaryText(secondary);
    layout->addWidget(secondary);
    return box;
}

// Builds the whole page without showing it. Each section is created without a parent and becomes a
// child of the page when the layout takes it, so the returned pointer owns the entire tree.
// Hovered samples still look normal at this point.
std::unique_ptr<QWidget> buildKit(const tavui::ShotContext&) {
    auto page = std::make_unique<QWidget>();
    page->setWindowTitle(QStringLiteral("Kit"));
    page->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(page.get());
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(18);
    layout->addWidget(section(QStringLiteral("Colours"), swatches()));
    layout->addWidget(section(QStringLiteral("Icon buttons, size 30"), iconButtons(30)));
    layout->addWidget(section(QStringLiteral("Icon buttons, size 34"), iconButtons(34)));
    layout->addWidget(section(QStringLiteral("Pill buttons, prominent"), pills(true)));
    layout->addWidget(section(QStringLiteral("Pill buttons, normal"), pills(false)));
    layout->addWidget(section(QStringLiteral("Card and floating panels"), panels()));
    layout->addWidget(section(QStringLiteral("Controls"), controls()));
    layout->addWidget(section(QStringLiteral("Empty state"), emptyState()));
    layout->addWidget(section(QStringLiteral("Symbols"), symbols()));
    layout->addWidget(section(QStringLiteral("Text styles"), textStyles()));
    // Spare height collects below the last section instead of spreading between the sections.
    layout->addStretch(1);
    return page;
}

// Gives the marked buttons their hover by sending each an enter event, with no real pointer
// involved. It reads button sizes and positions, so the page must have been laid out before the
// call.
void hoverMarked(QWidget& page) {
    for (auto* button : page.findChildren<QAbstractButton*>()) {
        // An unset property yields an invalid variant, which converts to false, so unmarked
        // buttons are skipped.
        if (!button->property(hoverMark).toBool()) continue;
        // The event points at the middle of the button: a 30 by 30 button gives (15, 15).
        const QPointF inside(button->width() / 2.0, button->height() / 2.0);
        // The same point is given in button, page and screen coordinates. mapTo() needs the page
        // to be an ancestor of the button, which holds because findChildren() found it there.
        QEnterEvent enter(inside, button->mapTo(&page, inside), button->mapToGlobal(inside));
        // sendEvent() delivers before it returns and does not take ownership, so an event on the
        // stack is enough.
        QApplication::sendEvent(button, &enter);
    }
}

// This object is constructed during static initialisation, when no widget may be created yet. It
// therefore hands over buildKit and hoverMarked as functions to be called later, the page first
// and the hover on the finished page.
const tavui::Register kit("kit", {QStringLiteral("the widget kit in every state, colours, symbols, text styles"),
                                  buildKit, hoverMarked});

} // namespace kit_target
} // namespace
