#pragma once
// A symbol shown at a fixed size in a colour that follows the scheme: a
// theme text colour, or a fixed one.

#include <QWidget>

#include <functional>

namespace tavrelo::app {

class SymbolView : public QWidget {
    Q_OBJECT
public:
    /// `color` is asked at each paint, so scheme changes show at once.
    SymbolView(const QString& symbol, int size, std::function<QColor()> color, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    int size_;
    std::function<QColor()> color_;
};

} // namespace tavrelo::app
