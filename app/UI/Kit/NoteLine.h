#pragma once
// A line that tells something in a colour: an optional symbol beside a text
// that wraps (never widening its page). The colour is asked again at each
// scheme change and each new text (orange warnings, red failures, green
// successes); a hint keeps its text secondary and colours only its symbol.

#include <QWidget>

#include <functional>

class QLabel;

namespace tavrelo::app {

class SymbolView;
enum class TextStyle;

struct NoteLineLook {
    /// Between the symbol and the text.
    int gap = 5;
    /// The text in the secondary colour; the colour is the symbol's only.
    bool secondaryText = false;
};

class NoteLine : public QWidget {
    Q_OBJECT
public:
    /// No `symbol`: the text alone. The symbol is one pixel taller than the text style's size.
    NoteLine(const QString& symbol, TextStyle style, std::function<QColor()> color, QWidget* parent = nullptr,
             NoteLineLook look = {});

    QString text() const;
    void setText(const QString& text);
    QLabel* label() const { return label_; }
    SymbolView* symbol() const { return symbol_; }

    static QColor orange();
    static QColor red();
    static QColor green();
    static QColor accent();
    static QColor secondary();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    std::function<QColor()> color_;
    bool colouredText_;
    SymbolView* symbol_ = nullptr;
    QLabel* label_;
};

/// A secondary caption that wraps: the text of a note without its symbol or colour.
QLabel* captionLabel(const QString& text, QWidget* parent);

} // namespace tavrelo::app
