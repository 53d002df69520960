#pragma once
// A recogniser whose calls wait until the test answers them, in the order
// they were made, and record what they were asked. An answer is returned as
// given, even to a call whose stop was requested meanwhile, so the caller's
// own check of its stop is what drops it.

#include "Async/Sleeper.h"
#include "Editor/EditorServices.h"

#include <deque>
#include <memory>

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

    /// Answers the oldest text call still waiting.
    void answerText(TextResult result) { answer(textWaiting_, std::move(result)); }
    void answerRegions(RegionsResult result) { answer(regionsWaiting_, std::move(result)); }
    std::size_t textWaiting() const { return textWaiting_.size(); }
    std::size_t regionsWaiting() const { return regionsWaiting_.size(); }
    /// Ends every waiting call as cancelled.
    void cancelAll() {
        while (!textWaiting_.empty()) answerText(unexpected(TextRecognitionError::cancelled()));
        while (!regionsWaiting_.empty()) answerRegions(unexpected(TextRecognitionError::cancelled()));
    }

    QCoro::Task<TextResult> recognizeFlattened(QImage image, AnnotationDocument document, std::optional<QRectF> region,
                                               std::stop_token stop) override {
        textCalls.push_back({image, document, region, stop});
        co_return co_await wait(textWaiting_);
    }
    QCoro::Task<RegionsResult> findSensitiveData(QImage image, AnnotationDocument document,
                                                 std::vector<std::string> languages, std::stop_token stop) override {
        regionsCalls.push_back({image, document, languages, stop});
        co_return co_await wait(regionsWaiting_);
    }

private:
    template <class R> struct Pending {
        Wakeup gate;
        std::optional<R> result;
    };

    template <class R> static QCoro::Task<R> wait(std::deque<std::shared_ptr<Pending<R>>>& queue) {
        auto pending = std::make_shared<Pending<R>>();
        queue.push_back(pending);
        const bool rang = co_await pending->gate.wait(std::stop_token());
        (void)rang;
        co_return std::move(*pending->result);
    }

    template <class R> static void answer(std::deque<std::shared_ptr<Pending<R>>>& queue, R result) {
        if (queue.empty()) return;
        auto pending = queue.front();
        queue.pop_front();
        pending->result = std::move(result);
        pending->gate.ring(true);
    }

    std::deque<std::shared_ptr<Pending<TextResult>>> textWaiting_;
    std::deque<std::shared_ptr<Pending<RegionsResult>>> regionsWaiting_;
};

} // namespace tavrelo::test
