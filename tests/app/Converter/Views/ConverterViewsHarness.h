#pragma once
// What the converter window's tests share: a converter view over the scripted
// harness, shown offscreen in the light scheme, and ways to reach into it as
// a user does (drops through the window, keys, help events).

#include "app/Converter/Views/ConverterScenes.h"

#include "Converter/Views/ConverterTableModel.h"
#include "Converter/Views/ConverterView.h"
#include "UI/ColorPanelBridge.h"
#include "support/VisibleTexts.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QToolTip>

#include <gtest/gtest.h>

namespace tavrelo::test {

class ConverterViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::Theme::setCurrentScheme(app::ColorScheme::light);
        QApplication::setPalette(app::Theme::palette(app::ColorScheme::light));
    }
    void TearDown() override {
        if (h.model) {
            h.gate->releaseOne();
            runUntil([&] { return !h.model->isEnumerating(); });
            endRun(h);
        }
        view.reset();
    }

    /// The view over the harness's model (made first when the test has not).
    app::ConverterView& show() {
        if (!h.model) h.make();
        view = std::make_unique<app::ConverterView>(*h.model, colorPanel);
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        return *view;
    }
    void activate() {
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    /// Drags `urls` over the list and drops them, through the window as a real drag arrives; the drop's answer.
    bool drop(const QList<QUrl>& urls, QWidget* target = nullptr) {
        QWidget* area = target ? target : view->listArea();
        const QPoint at = area->mapTo(view.get(), area->rect().center());
        QMimeData data;
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->windowHandle(), &enter);
        outlineDuringDrag = view->dropOutline()->isVisible();
        QDropEvent dropped(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(view->windowHandle(), &dropped);
        return dropped.isAccepted();
    }

    /// Selects the given rows as a user's clicks would.
    void selectRows(std::initializer_list<int> rows) {
        QItemSelection selection;
        for (int r : rows)
            selection.select(view->tableModel()->index(r, 0),
                             view->tableModel()->index(r, app::ConverterTableModel::columnCount_ - 1));
        view->table()->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    }
    QPoint rowCentre(int row) const {
        return {view->table()->columnViewportPosition(0) + 20, view->table()->rowViewportPosition(row) + 10};
    }
    QAction* menuAction(QMenu* menu, const QString& text) {
        for (QAction* a : menu->actions())
            if (a->text() == text) return a;
        return nullptr;
    }
    /// The tooltip a help event at `pos` of `widget` shows.
    static QString toolTipAt(QWidget* widget, QPoint pos) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, pos, widget->mapToGlobal(pos));
        QCoreApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    }
    void expectNoMacTexts() {
        EXPECT_TRUE(visibleTextsNamingTheMac(view.get()).isEmpty())
            << visibleTextsNamingTheMac(view.get()).join(QStringLiteral(" | ")).toStdString();
    }

    ConverterHarness h;
    app::ColorPanelBridge colorPanel;
    std::unique_ptr<app::ConverterView> view;
    bool outlineDuringDrag = false;
};

} // namespace tavrelo::test
