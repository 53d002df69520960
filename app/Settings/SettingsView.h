#pragma once
// The settings window: a tab per page, 600 pixels wide, as high as the
// current page needs (the tab widget's page stack alone would take the
// largest page's height). Each page may give a `shown` callback, run for the
// current page when the window is shown by the program (not when it comes
// back from being minimised) and on every change of tab; pages refresh what
// the system may have changed meanwhile there.

#include <QWidget>

#include <functional>
#include <vector>

class QTabWidget;

namespace tavrelo::app {

class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 600;

    explicit SettingsView(QWidget* parent = nullptr);

    /// Adds a tab after those added so far.
    void addPage(QWidget* page, const QString& title, const QString& symbol, std::function<void()> shown = {});

    QTabWidget* tabs() const { return tabs_; }
    /// The window's height for the current page.
    int heightForCurrentPage() const;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Page {
        QWidget* widget;
        QString symbol;
        std::function<void()> shown;
    };

    void currentPageShown();
    void fitHeight();
    void refreshIcons();

    QTabWidget* tabs_;
    std::vector<Page> pages_;
};

} // namespace tavrelo::app
