#pragma once
// A line of text elided in the middle when it does not fit (paths keep both
// ends); the full text is the tooltip only while it is elided. With a line
// limit above one, the text wraps anywhere onto up to that many lines first,
// and only then loses its middle.

#include <QWidget>

namespace tavrelo::app {

class ElidedLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    /// The text as shown at the current width.
    QString shownText() const;
    bool isElided() const;
    int maximumLines() const { return maximumLines_; }
    void setMaximumLines(int lines);
    /// The lines shown at the current width.
    QStringList shownLines() const;

    bool hasHeightForWidth() const override { return maximumLines_ > 1; }
    int heightForWidth(int width) const override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void refreshToolTip();
    QStringList linesAt(int width) const;
    QString text_;
    int maximumLines_ = 1;
};

} // namespace tavrelo::app
