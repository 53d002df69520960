#pragma once
// The editor window's root view: the top bar, a hairline rule, the update
// banner's row, and the content area. The content area shows the empty
// state, a spinner, the canvas or the "Not available" state, and floats the
// tool rail, the bottom bar (style bar and zoom pill) and the sensitive-data
// notice over the canvas. The view also owns the window's modal
// presentations: the text entry, the discard confirmation, the recognised
// text and the error.
//
// It acts only through the model; its own state is the open confirmation.

#include "Editor/Views/EditorViewServices.h"
#include "UI/Appearance.h"

#include <QPointer>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>

class QLabel;
class QMessageBox;
class QAbstractButton;
class QVariantAnimation;
class QStackedWidget;

namespace tavrelo::app {

class AnnotationCanvas;
class EditorModel;
class EditorTopBar;
class EmptyState;
class RecognizedTextSheet;
class StyleBar;
class TextEntryDialog;
class ToolRail;
class UpdateController;
class ZoomControl;

enum class EditorContentState { empty, loading, canvas, unavailable };

/// The bottom bar's three arrangements: 1 the style bar centred with the zoom
/// pill at the right, 2 the style bar left (after a 60-pixel inset) with the
/// pill at the right, 3 the pill above the style bar. `available` is the
/// content area's width, `styleBarWidth` the style bar's ideal panel width.
int bottomBarArrangement(int available, int styleBarWidth);

/// Where the bottom bar's panels go in a content area of `area`; the sizes are
/// the panels' own (shadows left out).
struct BottomBarPlacement {
    int arrangement = 1;
    QRect styleBar;
    QRect zoomPill;
};
BottomBarPlacement placeBottomBar(QSize area, QSize styleBar, QSize zoomPill);

class EditorView : public QWidget {
    Q_OBJECT
public:
    /// The notice slides and fades this long, easing out.
    static constexpr std::chrono::milliseconds noticeAnimation{200};
    static constexpr int panelPadding = 16;

    EditorView(EditorModel& model, UpdateController& updates, Appearance& appearance, AppAppearance initialAppearance,
               EditorViewServices services, std::function<void()> openSettings, QWidget* parent = nullptr);
    ~EditorView() override;

    EditorTopBar* topBar() const { return topBar_; }
    QWidget* contentArea() const { return content_; }
    AnnotationCanvas* canvas() const { return canvas_; }
    ToolRail* toolRail() const { return rail_; }
    EmptyState* emptyState() const { return empty_; }
    QWidget* spinnerPage() const { return spinnerPage_; }
    EmptyState* unavailableState() const { return unavailable_; }
    QLabel* unavailablePath() const { return unavailablePath_; }
    QWidget* bannerRow() const { return bannerRow_; }
    QWidget* updateBanner() const { return banner_; }
    TextEntryDialog* textEntry() const { return textEntry_; }
    QMessageBox* discardBox() const { return discardBox_; }
    QMessageBox* errorBox() const { return errorBox_; }
    /// The recognised-text sheet last opened (null before the first).
    RecognizedTextSheet* recognizedTextSheet() const;

    EditorContentState contentState() const { return state_; }
    bool panelsShown() const { return panelsShown_; }
    /// The arrangement the bottom bar has now.
    int arrangement() const { return arrangement_; }
    bool isConfirmingDiscard() const { return confirmDiscard_; }

    StyleBar* styleBar() const { return styleBar_; }
    ZoomControl* zoomPill() const { return zoomPill_; }
    /// The sensitive-data notice and the update banner: placed by this view,
    /// owned by it once set.
    void setNotice(QWidget* notice);
    void setUpdateBanner(QWidget* banner);
    QWidget* notice() const { return notice_; }

    /// The ideal width and height of a floating panel without its shadow margins.
    static QSize panelSize(const QWidget* panel);

    /// The window closed: the canvas lets go of its scaled copy and its
    /// live-text analysis (the model releases the images themselves).
    void releaseCaches();

public Q_SLOTS:
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    /// A view being shown asks the model for the pixels it will show.
    void showEvent(QShowEvent* event) override;

private:
    void placePanels();
    /// Chains Tab through the window as it reads: the top bar left to right,
    /// the banners, the tool rail, the content, the style bar, the zoom pill.
    void orderFocus();
    void placeNotice();
    void refreshBanner();
    void refreshTextEntry();
    void refreshError();
    void refreshRecognizedText();
    void refreshNotice();
    void confirmDiscard();
    /// The rail and the bottom bar's panels.
    std::array<QWidget*, 3> floatingPanels() const;

    EditorModel& model_;
    UpdateController& updates_;
    EditorTopBar* topBar_ = nullptr;
    QWidget* bannerRow_ = nullptr;
    QWidget* banner_ = nullptr;
    QWidget* content_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    EmptyState* empty_ = nullptr;
    QWidget* spinnerPage_ = nullptr;
    AnnotationCanvas* canvas_ = nullptr;
    EmptyState* unavailable_ = nullptr;
    QLabel* unavailablePath_ = nullptr;
    ToolRail* rail_ = nullptr;
    StyleBar* styleBar_ = nullptr;
    ZoomControl* zoomPill_ = nullptr;
    QWidget* notice_ = nullptr;
    QVariantAnimation* noticeSlide_ = nullptr;
    bool noticeShown_ = false;
    TextEntryDialog* textEntry_ = nullptr;
    QMessageBox* discardBox_ = nullptr;
    QAbstractButton* discardButton_ = nullptr;
    QMessageBox* errorBox_ = nullptr;
    QPointer<RecognizedTextSheet> sheet_;
    EditorContentState state_ = EditorContentState::empty;
    bool panelsShown_ = false;
    int arrangement_ = 1;
    bool confirmDiscard_ = false;
};

} // namespace tavrelo::app
