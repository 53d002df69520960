#pragma once
// A line of the capture settings that tells something in a colour: an
// optional symbol and a text that wraps (never widening its page), in a
// colour asked at each scheme change (orange warnings, red failures,
// secondary captions).

#include <QWidget>

#include <functional>

class QLabel;

namespace tavrelo::app {

class SymbolView;
enum class TextStyle;

class NoteLine : public QWidget {
    Q_OBJECT
public:
    NoteLine(const QString& symbol, TextStyle style, std::function<QColor()> color, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLabel* label() const { return label_; }
    SymbolView* symbol() const { return symbol_; }

    static QColor orange();
    static QColor red();
    static QColor secondary();

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyColor();
    std::function<QColor()> color_;
    SymbolView* symbol_ = nullptr;
    QLabel* label_;
};

/// A secondary caption that wraps.
QLabel* captionLabel(const QString& text, QWidget* parent);

} // namespace tavrelo::app
