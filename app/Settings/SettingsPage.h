#pragma once
// The container of the General and Editor pages: a column with 16 pixels of
// padding and 12 between items, top-aligned on the canvas colour. Floating
// panels (cards) keep their shadows inside their geometry, so the column
// takes those margins off its padding and spacing: panels sit 16 from the
// edges, other items line up with the panels, and two panels are as close as
// their shadows let them be (24). The page does not scroll.

#include <QWidget>

class QVBoxLayout;

namespace tavrelo::app {

class Card;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget* parent = nullptr);

    /// Appends `widget` below the items added so far.
    void add(QWidget* widget);

    /// A card whose content takes the card's full width (rows with a
    /// trailing switch reach the card's trailing edge).
    static Card* card(const QString& title, QWidget* content);
    /// A row of `text` at the leading edge, at least 12 pixels, and `control`
    /// at the trailing edge, vertically centred.
    static QWidget* trailingRow(const QString& text, QWidget* control);
    /// A plain column for a card's content: no margins, `spacing` apart.
    static QVBoxLayout* column(QWidget* owner, int spacing = 8);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* layout_;
    QWidget* last_ = nullptr;
};

} // namespace tavrelo::app
