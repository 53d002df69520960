#pragma once
// Stand-ins for the live-text layer's surroundings: a canvas that only holds
// a tool, an image and a document, an analyser the test answers, and layouts
// built from lines of evenly spaced characters.

#include "Editor/Canvas/LiveTextAnalyzer.h"
#include "Editor/Canvas/LiveTextHost.h"

#include "support/HeldAnswers.h"

#include <QString>

namespace tavrelo::test {

struct FakeLiveTextHost final : app::LiveTextHost {
    app::EditorTool currentTool = app::EditorTool::arrow;
    QImage currentImage;
    std::optional<AnnotationDocument> currentDocument;

    app::EditorTool tool() const override { return currentTool; }
    const QImage& image() const override { return currentImage; }
    const std::optional<AnnotationDocument>& document() const override { return currentDocument; }
};

class FakeLiveTextAnalyzer final : public app::LiveTextAnalyzer {
public:
    using Result = Expected<TextLayout, TextRecognitionError>;
    struct Call {
        QImage image;
        AnnotationDocument document;
        std::stop_token stop;
    };
    std::vector<Call> calls;

    void answer(Result result) { answers_.answer(std::move(result)); }
    std::size_t waiting() const { return answers_.waiting(); }

    QCoro::Task<Result> analyze(QImage image, AnnotationDocument document, std::stop_token stop) override {
        calls.push_back({image, document, stop});
        co_return co_await answers_.wait();
    }

private:
    HeldAnswers<Result> answers_;
};

/// A recognised line whose characters are `advance` pixels apart from `x`,
/// each `advance - 2` wide and `height` high from `y`; blanks have no box.
inline TextLayoutLine evenLine(const QString& text, double x, double y, double advance = 10, double height = 20) {
    TextLayoutLine line{text, QRectF(x, y, advance * double(text.size()) - 2, height), {}};
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isSpace())
            line.characterBoxes.push_back(std::nullopt);
        else
            line.characterBoxes.push_back(QRectF(x + advance * double(i), y, advance - 2, height));
    }
    return line;
}

} // namespace tavrelo::test
