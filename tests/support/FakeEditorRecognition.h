#pragma once
// A recogniser whose calls wait until the test answers them, in the order
// they were made, and record what they were asked. An answer is returned as
// given, even to a call whose stop was requested meanwhile, so the caller's
// own check of its stop is what drops it.

#include "Editor/EditorServices.h"
#include "support/HeldAnswers.h"

namespace tavrelo::test {

class FakeEditorRecognition final : public app::EditorRecognition {
public:
    using TextResult = Expected<RecognizedText, TextRecognitionError>;
    using RegionsResult = Expected<std::vector<SensitiveRegion>, TextRecognitionError>;

    struct TextCall {
        QImage image;
        AnnotationDocument document;
        std::optional<QRectF> region;
        std::stop_token stop;
    };
    struct RegionsCall {
        QImage image;
        AnnotationDocument document;
        std::vector<std::string> languages;
        std::stop_token stop;
    };

    std::vector<TextCall> textCalls;
    std::vector<RegionsCall> regionsCalls;
    int warmUps = 0;
    int releases = 0;

    /// Answers the oldest text call still waiting.
    void answerText(TextResult result) { text_.answer(std::move(result)); }
    void answerRegions(RegionsResult result) { regions_.answer(std::move(result)); }
    std::size_t textWaiting() const { return text_.waiting(); }
    std::size_t regionsWaiting() const { return regions_.waiting(); }
    /// Ends every waiting call as cancelled.
    void cancelAll() {
        while (textWaiting() > 0) answerText(unexpected(TextRecognitionError::cancelled()));
        while (regionsWaiting() > 0) answerRegions(unexpected(TextRecognitionError::cancelled()));
    }

    QCoro::Task<TextResult> recognizeFlattened(QImage image, AnnotationDocument document, std::optional<QRectF> region,
                                               std::stop_token stop) override {
        textCalls.push_back({image, document, region, stop});
        co_return co_await text_.wait();
    }
    QCoro::Task<RegionsResult> findSensitiveData(QImage image, AnnotationDocument document,
                                                 std::vector<std::string> languages, std::stop_token stop) override {
        regionsCalls.push_back({image, document, languages, stop});
        co_return co_await regions_.wait();
    }

    void warmUp() override { ++warmUps; }
    void release() override { ++releases; }

private:
    HeldAnswers<TextResult> text_;
    HeldAnswers<RegionsResult> regions_;
};

} // namespace tavrelo::test
