/*
 * Holds the settings pages in tabs and keeps the window as high as the current one. Adding a page,
 * changing the tab and showing the window each fix the height anew. pages_ runs parallel to the
 * tabs: the tab index finds the page's symbol and callback, so tabs must be added through
 * addPage() and not be reordered.
 */
#include "Settings/SettingsView.h"

#include "UI/Symbols/Symbols.h"
#include "UI/Theme.h"
#include "UI/Wording.h"

#include <QEvent>
#include <QPainter>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tavrelo::app {

SettingsView::SettingsView(QWidget* parent) : QWidget(parent), tabs_(new QTabWidget(this)) {
    setWindowTitle(Wording::text("Settings"));
    setObjectName(QStringLiteral("settings"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
    tabs_->setDocumentMode(true);
    tabs_->setUsesScrollButtons(false);
    setFixedWidth(fixedWidth);
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        fitHeight();
        // A tab can become current before the window is visible; showEvent() then runs the
        // callback instead.
        if (isVisible()) currentPageShown();
    });
}

void SettingsView::addPage(QWidget* page, const QString& title, const QString& symbol, std::function<void()> shown) {
    // Stored before addTab(), because adding the first tab makes it current and emits
    // currentChanged at once.
    pages_.push_back(Page{page, symbol, std::move(shown)});
    tabs_->addTab(page, Symbols::icon(symbol, Theme::primaryText()), title);
    fitHeight();
}

int SettingsView::heightForCurrentPage() const {
    QWidget* page = tabs_->currentWidget();
    if (!page) return tabs_->sizeHint().height();
    const auto* stack = tabs_->findChild<QStackedWidget*>();
    // What the tab widget adds around its page stack: the tab bar and the frame.
    const int around = tabs_->sizeHint().height() - (stack ? stack->sizeHint().height() : 0);
    // Wrapped text needs a width to give its height; before the first layout the window's fixed
    // width stands in.
    const int pageWidth = stack && stack->width() > 0 ? stack->width() : fixedWidth;
    const int pageHeight = page->hasHeightForWidth() ? page->heightForWidth(pageWidth) : page->sizeHint().height();
    const QMargins margins = layout()->contentsMargins();
    return around + qMax(pageHeight, page->minimumSizeHint().height()) + margins.top() + margins.bottom();
}

void SettingsView::fitHeight() { setFixedHeight(heightForCurrentPage()); }

void SettingsView::currentPageShown() {
    const int index = tabs_->currentIndex();
    // The index is -1 while there are no tabs.
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    if (const auto& shown = pages_[static_cast<std::size_t>(index)].shown) shown();
}

void SettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;
    currentPageShown();
    // After the callback, which may have changed what the page holds and so its height.
    fitHeight();
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The icons were made with the text colour of their time, so a new palette needs new ones.
    if (event->type() == QEvent::PaletteChange) refreshIcons();
}

void SettingsView::refreshIcons() {
    for (int i = 0; i < tabs_->count() && i < static_cast<int>(pages_.size()); ++i)
        tabs_->setTabIcon(i, Symbols::icon(pages_[static_cast<std::size_t>(i)].symbol, Theme::primaryText()));
}

void SettingsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::color(ThemeColor::canvas));
}

} // namespace tavrelo::app
