#pragma once
// The canvas's live-text layer: while the recognise-text tool is active, the
// text of the capture as annotated can be selected where it is shown and
// copied. The layer reads the capture in the background when it is needed (at
// once when the tool is picked, 0.35 s after the last change of image or
// document while the tool stays), never for another tool, and never twice for
// the same image object and equal document.
//
// The recogniser reads the flattened capture, which shows only the crop; its
// boxes are moved into image pixels by the crop's origin when an analysis is
// applied, so selections sit on the glyphs the canvas shows, and an older
// analysis kept after a failed one stays on its glyphs. An analysis is offered
// only over the image object it was made for.
//
// Press and drag selects characters in reading order, a double click a word.
// The canvas paints the selection last, through its own transform.
//
// Main thread only.

// moc cannot parse the JSON library's headers, and needs nothing from them.
#ifndef Q_MOC_RUN
#include "Editor/Canvas/LiveTextLayer.h"
#include "Editor/Canvas/LiveTextLayout.h"
#include "Models/AnnotationDocument.h"
#endif

#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <memory>
#include <optional>
#include <stop_token>

namespace tavrelo {
class Sleeper;
} // namespace tavrelo

namespace tavrelo::app {

class LiveTextAnalyzer;
class LiveTextHost;

class LiveTextOverlay final : public QObject, public LiveTextLayer {
    Q_OBJECT

public:
    /// How long the image and the document must stay unchanged before they are read.
    static constexpr std::chrono::milliseconds settleTime{350};

    LiveTextOverlay(LiveTextHost& canvas, std::shared_ptr<LiveTextAnalyzer> analyzer, Sleeper& sleeper,
                    QObject* parent = nullptr);
    ~LiveTextOverlay() override;

    /// A layer is made only where text can be recognised.
    bool supported() const override { return true; }
    /// Shows or hides the layer by the host's tool, image and document, and
    /// starts reading them when the applied analysis is not theirs.
    void schedule(bool immediately) override;
    bool pointerPress(Point p, int clickCount) override;
    void pointerMove(Point p) override;
    void pointerRelease() override;
    void resetSelection() override;
    QString selectedText() const override;
    void tearDown() override;
    void release() override;
    void paint(QPainter& painter, double magnification) override;

    bool isShown() const { return shown_; }
    bool hasActiveTextSelection() const;
    /// Whether the applied analysis is the one of the host's image and document.
    bool hasCurrentAnalysis() const;
    /// Whether an analysis (waiting, reading or about to apply) has not ended.
    bool isAnalysing() const { return *live_ > 0; }
    /// The applied analysis in image pixels.
    const LiveTextLayout& layout() const { return layout_; }
    /// The highlighted rectangles in image pixels, one per selected line.
    std::vector<QRectF> highlight() const;

Q_SIGNALS:
    /// Shown, hidden, a new analysis or another selection: the canvas repaints.
    void changed();

private:
    static QCoro::Task<void> analyse(QPointer<LiveTextOverlay> self, std::shared_ptr<LiveTextAnalyzer> analyzer,
                                     Sleeper& sleeper, std::shared_ptr<int> live, QImage image,
                                     AnnotationDocument document, bool immediately, std::stop_token stop);
    void apply(const TextLayout& layout, const QImage& image, const AnnotationDocument& document);
    void stopAnalysis();
    /// Shown, with an analysis made for the host's image object.
    bool offered() const;

    LiveTextHost& host_;
    std::shared_ptr<LiveTextAnalyzer> analyzer_;
    Sleeper& sleeper_;
    bool shown_ = false;
    std::optional<std::stop_source> running_;
    /// Analyses begun and not ended; shared with them, as they may outlive the layer.
    std::shared_ptr<int> live_ = std::make_shared<int>(0);

    /// The image object and document of the applied analysis.
    struct Analysed {
        qint64 imageKey = 0;
        AnnotationDocument document;
    };
    std::optional<Analysed> analysed_;
    LiveTextLayout layout_;
    /// Where the press began: a position, or the word of a double click.
    std::optional<TextRange> anchor_;
    std::optional<TextRange> selection_;
};

} // namespace tavrelo::app
