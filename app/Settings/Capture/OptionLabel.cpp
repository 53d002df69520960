/*
 * Stacks a wrapping title over a caption and reports a size that keeps both readable in a row.
 */
#include "Settings/Capture/OptionLabel.h"

#include "UI/Kit/NoteLine.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tavrelo::app {

OptionLabel::OptionLabel(const QString& title, const QString& detail, QWidget* parent)
    : QWidget(parent), title_(new QLabel(title, this)), detail_(captionLabel(detail, this)) {
    title_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(title_);
    layout->addWidget(detail_);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

// The height is worked out for the same 480 as the width, so the hint describes one consistent
// shape.
QSize OptionLabel::sizeHint() const {
    constexpr int preferredWidth = 480;
    return {preferredWidth, layout()->heightForWidth(preferredWidth)};
}

} // namespace tavrelo::app
