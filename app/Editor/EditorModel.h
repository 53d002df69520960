#pragma once
// The one model behind the annotation editor: the tabs (recent watcher
// captures and opened images), the selection, one editing session per tab
// whose image has loaded, a small cache of decoded images while the window is
// shown (none while it is not), the tool and style
// for new annotations, the zoom request, drafts, and the state of text
// recognition, redaction and errors. Views read it and act only through it;
// every change of a tab's annotations goes through edit().
//
// Main thread only. Each observed field has a getter and one signal; a whole
// assignment signals only when the value differs, a change of one entry of a
// map (a session, an image, a load state) or of one tab's thumbnail always
// signals. Background work (decoding, the draft store, debounced saves) holds
// the model through a QPointer and does nothing once it is gone; destroying
// the model stops every pending sleep.
//
// The implementation is split by concern: tabs and selection here,
// images (EditorModelImages.cpp), editing (EditorModelEditing.cpp), drafts
// (EditorModelDrafts.cpp), text recognition and redaction
// (EditorModelRecognition.cpp) and export (EditorModelExport.cpp). Three
// parts it owns keep state of their own, and the model forwards their
// changes as its signals: the style and its debounced restyles
// (StyleEditor), when drafts are written (DraftScheduler), and the runs of
// recognition and redaction (RecognitionState).
//
// Flattening, encoding and writing an export run on pool threads; the main
// thread only takes the snapshot and applies the outcome.

#include "Editor/UuidMetaType.h"

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Editing/AnnotationSession.h"
#include "Editor/DraftScheduler.h"
#include "Editor/EditorServices.h"
#include "Editor/EditorTool.h"
#include "Editor/EditorTypes.h"
#include "Editor/ImageUseOrder.h"
#include "Models/AnnotationStyle.h"
#include "Persistence/AnnotationDraft.h"
#include "Editor/RecognitionState.h"
#include "Editor/StyleEditor.h"
#include "Recognition/RecognizedText.h"
#endif

#include <QCoroTask>
#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class QWidget;

namespace tavrelo {
class DraftStore;
class HistoryRepository;
class PreferencesModel;
} // namespace tavrelo

namespace tavrelo::app {

class EditorModel : public QObject {
    Q_OBJECT

public:
    enum class ZoomKind { fit, actualSize, zoomIn, zoomOut };
    /// Applied once per serial by the canvas host; every request adds one.
    struct ZoomRequest {
        ZoomKind kind = ZoomKind::fit;
        std::int64_t serial = 0;
        friend bool operator==(const ZoomRequest&, const ZoomRequest&) = default;
    };

    /// A tab's draft is written this long after its last edit.
    static constexpr std::chrono::milliseconds draftSaveDelay = DraftScheduler::draftSaveDelay;
    /// The colour panel's and the size slider's continuous changes restyle
    /// the selection this long after the last one.
    static constexpr std::chrono::milliseconds restyleDelay = StyleEditor::restyleDelay;
    /// The longer side of a tab's thumbnail, in pixels.
    static constexpr int thumbnailPixelSize = 96;
    /// Dragged-out files lie in private folders named with this prefix; the
    /// launch and each new drag remove those older than the lifetime.
    static constexpr std::string_view dragFolderPrefix = "TavreloDrag-";
    static constexpr std::chrono::hours dragFolderLifetime{24};

    EditorModel(std::shared_ptr<HistoryRepository> history, std::shared_ptr<DraftStore> drafts,
                PreferencesModel& preferences, EditorServices services, QObject* parent = nullptr);
    ~EditorModel() override;

    /// The clipboard the editor's copies go to (its views' too).
    Clipboard& clipboard() const { return services_.clipboard; }

    // Observed state.
    const std::vector<EditorTab>& tabs() const { return tabs_; }
    const std::optional<Uuid>& selectedID() const { return selectedID_; }
    /// The session of a tab whose image has loaded once; valid until sessions change.
    const AnnotationSession* session(const Uuid& id) const;
    /// The decoded image of a tab, null when it is not cached.
    QImage image(const Uuid& id) const;
    std::optional<ImageLoadState> loadState(const Uuid& id) const;
    /// For tabs without a session: whether their stored draft holds unexported changes.
    const std::unordered_map<Uuid, bool>& draftFlags() const { return draftFlags_; }
    EditorTool tool() const { return tool_; }
    void setTool(EditorTool tool);
    const AnnotationStyle& style() const { return styleEditor_.style(); }
    const std::optional<Uuid>& selectedAnnotationID() const { return selectedAnnotationID_; }
    void setSelectedAnnotationID(std::optional<Uuid> id);
    const std::optional<TextEditRequest>& textRequest() const { return textRequest_; }
    void setTextRequest(std::optional<TextEditRequest> request);
    ZoomRequest zoomRequest() const { return zoomRequest_; }
    /// Stores (kind, serial + 1); always signals.
    void requestZoom(ZoomKind kind);
    std::int64_t zoomPercent() const { return zoomPercent_; }
    bool fillShapes() const { return styleEditor_.fillShapes(); }
    bool isRecognizingText() const { return recognition_.isRecognizingText(); }
    const std::optional<TextRecognitionPresentation>& recognizedText() const { return recognition_.recognizedText(); }
    /// Always signals.
    void clearRecognizedText() { recognition_.clearRecognizedText(); }
    bool isFindingSensitiveData() const { return recognition_.isFindingSensitiveData(); }
    const std::optional<QString>& sensitiveDataNotice() const { return recognition_.sensitiveDataNotice(); }
    void clearSensitiveDataNotice() { recognition_.clearSensitiveDataNotice(); }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    void clearErrorMessage();

    // Derived.
    const EditorTab* selectedTab() const;
    QImage currentImage() const;
    /// `loading` when nothing is selected or the selected tab has no state.
    ImageLoadState currentLoadState() const;
    const AnnotationSession* currentSession() const;
    std::optional<Annotation> selectedAnnotation() const;
    /// The session's answer when the tab has one, else its draft flag, else false.
    bool hasUnexportedChanges(const Uuid& id) const;
    /// The style a new annotation of `tool` gets: `style` with a fill only for
    /// rectangles and ellipses while shapes are filled (the stroke colour).
    AnnotationStyle styleFor(EditorTool tool) const { return styleEditor_.styleFor(tool); }
    const PreferencesModel& preferences() const { return preferences_; }

    // Tabs and selection.
    /// Reads the recent history again and rebuilds the tabs from it.
    QCoro::Task<void> reloadTabs();
    /// A live capture the pipeline has just recorded: it joins the tabs by the
    /// recent-tabs rule, from memory (the history is not read again), and may
    /// take the selection.
    QCoro::Task<void> handleNewCapture(CaptureRecord record, bool openedForCapture);
    /// A capture found at start (made while nothing watched): it joins the
    /// tabs as a live one does, and the selection stays.
    QCoro::Task<void> addCaptureTab(CaptureRecord record);
    void select(std::optional<Uuid> id);
    void selectTab(qsizetype index);
    void closeTab(Uuid id);
    /// Forgets which tabs were closed; the window controller calls it before a reload.
    void clearClosedTabs();
    /// The editor window became visible: the selected tab's image and the
    /// tabs' thumbnails load now. Until then (and after every close) no
    /// image is decoded or kept.
    void windowDidShow();
    bool isWindowShown() const { return windowShown_; }
    /// Flushes every session's draft, clears the annotation selection and
    /// releases every decoded image; tabs, selection, sessions and drafts stay.
    void windowDidClose();
    // windowShownChanged() follows both.

    // Opening images.
    void chooseImagesToOpen(QWidget* parent);
    /// Paths are the file system's bytes.
    void openImages(std::vector<std::string> paths);

    // Editing: one user action is one edit().
    void edit(const std::function<void(AnnotationSession&)>& change);
    void undo();
    void redo();
    void deleteSelectedAnnotation();
    void discardAnnotations();
    void removeCrop();
    void setStyle(const std::function<void(AnnotationStyle&)>& change) { styleEditor_.setStyle(change); }
    /// For a change that began before the selection moved on: `style`, then
    /// annotation `annotation` of tab `tab`, selected or not, as one step
    /// (never a redaction). Without an annotation only `style` changes.
    void setStyleOf(const std::optional<Uuid>& tab, const std::optional<Uuid>& annotation,
                    const std::function<void(AnnotationStyle&)>& change) {
        styleEditor_.setStyleOf(tab, annotation, change);
    }
    void setShapeFill(bool fill) { styleEditor_.setShapeFill(fill); }
    void setStrokeColor(RGBAColor color) { styleEditor_.setStrokeColor(color); }
    /// For the colour panel's continuous changes: the style follows at once,
    /// the selection is restyled once, after the changes pause.
    void setStrokeColorLive(RGBAColor color) { styleEditor_.setStrokeColorLive(color); }
    /// The size slider: while its knob is held the style follows and the
    /// selection waits for the release; other moves restyle it once, after
    /// they pause. A waiting restyle goes to what was selected when it began.
    void beginSizeDrag() { styleEditor_.beginSizeDrag(); }
    void setSizeLive(StyleEditor::Size size, double value, bool dragging) {
        styleEditor_.setSizeLive(size, value, dragging);
    }
    void endSizeDrag() { styleEditor_.endSizeDrag(); }
    void commitText(const TextEditRequest& request);

    // Drafts.
    /// Writes every session that needs it, each queued behind the saves
    /// already posted to the draft store, and returns once all are written.
    void flushAllDraftsImmediately();

    // Text recognition and redaction: one run of each at a time, a newer one
    // drops the older one's result.
    /// Recognises the flattened image's text (of `region`, in image pixels;
    /// none = whole image) into the clipboard and `recognizedText`.
    void recognizeText(std::optional<Rect> region);
    /// Covers the sensitive data found with black boxes, as one edit, and
    /// says what it covered in `sensitiveDataNotice`.
    void redactSensitiveData();
    /// The notice telling what a redaction covered.
    static QString sensitiveSummary(const std::vector<SensitiveRegion>& regions) {
        return RecognitionState::sensitiveSummary(regions);
    }

    // Export.
    /// Renders, asks for a file (window-modal on `window`, application-modal
    /// without), then encodes and writes in the format the name says.
    void saveResult(QWidget* window);
    /// PNG and TIFF of the flattened image on the clipboard; true when written.
    QCoro::Task<bool> copyResult();
    /// The path of a fresh PNG of the flattened image in a new private folder.
    QCoro::Task<std::optional<std::string>> dragFileURL();
    void revealCurrentInFileManager();
    /// The canvas's magnification (1 = 100 percent).
    void reportZoom(double magnification);

    void setHideWindow(std::function<void()> hide) { hideWindow_ = std::move(hide); }
    void hideWindow() const { hideWindow_(); }
    void setStartCapture(std::function<void()> start) { startCapture_ = std::move(start); }
    void startCapture() const { startCapture_(); }

Q_SIGNALS:
    void tabsChanged();
    void windowShownChanged();
    void selectedIDChanged();
    void sessionChanged(tavrelo::Uuid id);
    void imageChanged(tavrelo::Uuid id);
    void loadStateChanged(tavrelo::Uuid id);
    void draftFlagsChanged();
    void toolChanged();
    void styleChanged();
    void selectedAnnotationIDChanged();
    void textRequestChanged();
    void zoomRequestChanged();
    void zoomPercentChanged();
    void fillShapesChanged();
    void isRecognizingTextChanged();
    void recognizedTextChanged();
    void isFindingSensitiveDataChanged();
    void sensitiveDataNoticeChanged();
    void errorMessageChanged();

private:
    /// A session with what it started from: a session nobody touched never
    /// replaces a stored draft (one of another pixel size, say).
    using SessionEntry = DraftScheduler::Session;

    // Tabs (EditorModel.cpp).
    void setTabs(std::vector<EditorTab> tabs);
    void setSelectedID(std::optional<Uuid> id);
    void dropStateForRemovedTabs();
    const EditorTab* tab(const Uuid& id) const;
    EditorTab* tab(const Uuid& id);

    // Images (EditorModelImages.cpp).
    void loadImageIfNeeded(const Uuid& id);
    QCoro::Task<void> loadImage(Uuid id, StoredFileReference original);
    void storeLoadedImage(const Uuid& id, QImage image, std::optional<AnnotationDraft> draft);
    void setLoadState(const Uuid& id, ImageLoadState state);
    void trimImageCache();
    /// Forgets the decoded images and the states of their loads.
    void releaseImages();
    void loadThumbnails();
    QCoro::Task<void> loadThumbnail(Uuid id, StoredFileReference original);
    QCoro::Task<void> openImagesChosenIn(QWidget* parent);
    QCoro::Task<void> reloadAndSelectLastOpened();

    // Editing (EditorModelEditing.cpp).
    /// The gateway for a given tab: nothing without its session.
    void editTab(const std::optional<Uuid>& id, const std::function<void(AnnotationSession&)>& change);

    // Drafts (EditorModelDrafts.cpp).
    void flushDraft(const Uuid& id);
    QCoro::Task<void> loadDraftFlags();
    /// Rebuilds the tabs from recentHistory_ by the recent-tabs rule.
    QCoro::Task<void> rebuildTabs();
    /// Puts a recorded capture into recentHistory_ (replacing one with its id),
    /// kept for the reads in flight as well.
    void rememberRecent(CaptureRecord record);
    void insertRecent(CaptureRecord record);
    void setDraftFlag(const Uuid& id, bool unexported);

    // Recognition (EditorModelRecognition.cpp).
    RecognitionState::Notify recognitionNotify();
    RecognitionState::Host recognitionHost();
    void setErrorMessage(QString message);

    // The parts' callbacks into the model (EditorModelEditing.cpp).
    StyleEditor::Notify styleNotify();
    StyleEditor::Host styleHost();

    // Export (EditorModelExport.cpp).
    /// What an export renders: the selected tab, its image and document.
    struct ExportSource {
        Uuid tab;
        QImage image;
        AnnotationDocument document;
        /// The capture's file name without its extension.
        std::string baseName;
    };
    std::optional<ExportSource> exportSource() const;
    /// The flattened image, rendered on a pool thread; none (with the
    /// message set) when rendering fails or the model is gone.
    QCoro::Task<std::optional<QImage>> renderForExport(const ExportSource& source);
    QCoro::Task<void> saveChosen(ExportSource source, QWidget* window);
    /// Marks the tab exported while its document is still the one exported.
    void markExported(const Uuid& tab, const AnnotationDocument& exported);

    // Observed state.
    std::vector<EditorTab> tabs_;
    std::optional<Uuid> selectedID_;
    std::unordered_map<Uuid, SessionEntry> sessions_;
    std::unordered_map<Uuid, QImage> images_;
    std::unordered_map<Uuid, ImageLoadState> loadStates_;
    std::unordered_map<Uuid, bool> draftFlags_;
    EditorTool tool_ = EditorTool::arrow;
    std::optional<Uuid> selectedAnnotationID_;
    std::optional<TextEditRequest> textRequest_;
    std::optional<QString> errorMessage_;
    ZoomRequest zoomRequest_;
    std::int64_t zoomPercent_ = 100;

    // Plain state.
    std::shared_ptr<HistoryRepository> history_;
    std::shared_ptr<DraftStore> drafts_;
    PreferencesModel& preferences_;
    EditorServices services_;
    std::unordered_set<Uuid> closedTabs_;
    /// The recent history as last read, with the captures recorded since.
    std::vector<CaptureRecord> recentHistory_;
    /// Whether the history was read once: until then a new capture reads it.
    bool historyRead_ = false;
    /// Reads of the history not yet answered, and the captures that arrived
    /// meanwhile: a read may have begun before they were recorded.
    int readsInFlight_ = 0;
    std::vector<CaptureRecord> arrivedDuringRead_;
    std::vector<CaptureRecord> temporaryRecords_;
    ImageUseOrder imageUseOrder_;
    bool windowShown_ = false;
    std::function<void()> hideWindow_ = [] {};
    std::function<void()> startCapture_ = [] {};

    // Parts with state of their own; made after everything above, which
    // their callbacks reach, and gone before it.
    StyleEditor styleEditor_;
    DraftScheduler draftScheduler_;
    RecognitionState recognition_;
};

} // namespace tavrelo::app
