#pragma once
// The view of a floating preview: on a rounded (14) panel-coloured surface
// with a hairline border, padding 8, the thumbnail (click to edit, drag the
// file out), then a row of Edit (prominent), Copy, a gap and a Close pill
// showing only an "x". The pointer entering or leaving the view is reported,
// so the panel can pause its countdown.
//
// Its height is 16 + imageHeight + 40, the panel height the stack of
// previews lays out (PreviewLayout::panelSize), four more than the padding,
// thumbnail, spacing and row need; the content is centred in it.

#include <QImage>
#include <QWidget>

namespace tavrelo::app {

class PillButton;
class PreviewThumbnail;

class PreviewContent : public QWidget {
    Q_OBJECT
public:
    PreviewContent(QImage thumbnail, QString imagePath, QWidget* parent = nullptr);

    double imageHeight() const { return imageHeight_; }
    PreviewThumbnail* thumbnail() const { return thumbnail_; }
    PillButton* editButton() const { return edit_; }
    PillButton* copyButton() const { return copy_; }
    PillButton* closeButton() const { return close_; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void editRequested();
    void copyRequested();
    void closeRequested();
    void hoverChanged(bool inside);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place();

    double imageHeight_;
    PreviewThumbnail* thumbnail_;
    PillButton* edit_;
    PillButton* copy_;
    PillButton* close_;
};

} // namespace tavrelo::app
