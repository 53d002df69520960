#include "Recognition/TextRecognizerAsync.h"

#include "Async/MemoryReturn.h"
#include "Async/ThreadPool.h"
#include "Recognition/RecognitionLanguages.h"
#include "Recognition/TesseractEngine.h"
#include "Recognition/TextRecognizer.h"
#include "Rendering/AnnotationRenderer.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace tavrelo::TextRecognizer {

namespace {

// Each recognising thread holds its own recogniser (tens of megabytes), so the
// pool is small and keeps its threads: a loaded recogniser is reused.
constexpr int poolThreads = 2;

/// Whether a warm-up was started since the engines were last released.
detail::StartOnce warmedUp;

std::vector<std::string> userLanguages() {
    return recognitionLanguages(RecognitionLanguages::userPreferred());
}

Expected<QImage, TextRecognitionError> flattened(const Flattener& flatten, const QImage& image,
                                                 const AnnotationDocument& document) {
    auto rendered = flatten(image, document);
    if (!rendered) return unexpected(TextRecognitionError::failed(rendered.error()));
    return *rendered;
}

/// Runs `work` on the recognition pool; ends with `cancelled` once `stop` is
/// requested, before or after the work. The callers are plain functions that
/// build the work from their parameters: a coroutine must not move its own
/// parameters into a lambda.
template <class T, class Work>
QCoro::Task<Expected<T, TextRecognitionError>> onRecognitionPool(Work work, std::stop_token stop) {
    if (stop.stop_requested()) co_return unexpected(TextRecognitionError::cancelled());
    auto result = co_await runInThreadPool(std::move(work), &recognitionPool());
    if (stop.stop_requested()) co_return unexpected(TextRecognitionError::cancelled());
    co_return result;
}

/// Lets every pool thread end its engines; with `giveBack`, each then hands
/// the freed memory back to the system.
void releaseOnEveryThread(bool giveBack) {
    struct Arrivals {
        std::mutex lock;
        std::condition_variable changed;
        int count = 0;
    };
    // One task per thread, each held until all have started, so that no
    // thread takes two while another keeps its engines.
    QThreadPool& threads = recognitionPool();
    const int count = threads.maxThreadCount();
    warmedUp.reset();
    auto arrivals = std::make_shared<Arrivals>();
    for (int i = 0; i < count; ++i)
        threads.start([arrivals, count, giveBack] {
            tavrelo::detail::TesseractEngine::releaseThisThreadsEngines();
            if (giveBack) returnFreeMemorySoon();
            std::unique_lock hold(arrivals->lock);
            ++arrivals->count;
            arrivals->changed.notify_all();
            // Bounded, so that a thread busy reading (or one that could not
            // be started) keeps neither the others nor the program's end.
            arrivals->changed.wait_for(hold, std::chrono::seconds(2), [&] { return arrivals->count >= count; });
        });
}

} // namespace

QThreadPool& recognitionPool() {
    static QThreadPool pool;
    static const bool configured = [] {
        pool.setObjectName("app.tavrelo.Tavrelo.recognition");
        pool.setMaxThreadCount(std::min(poolThreads, std::max(1, QThread::idealThreadCount())));
        pool.setExpiryTimeout(-1);
        // Each pool thread keeps its recognition engines until it exits, but
        // the library's shared caches go with the program's statics, and a
        // joined pool thread may still be running its own clean-up. So when
        // the application object goes, every pool thread ends its engines
        // itself first.
        qAddPostRoutine([] {
            releaseOnEveryThread(false);
            recognitionPool().waitForDone();
        });
        return true;
    }();
    (void)configured;
    return pool;
}


void releaseEngines() {
    releaseOnEveryThread(true);
}

QPoint cropOrigin(const AnnotationDocument& document, QSize imageSize) {
    if (!document.crop) return {0, 0};
    const Rect visible =
        document.crop->standardized().intersection(Rect(0, 0, imageSize.width(), imageSize.height())).integral();
    if (visible.isEmpty()) return {0, 0};
    return {static_cast<int>(visible.x), static_cast<int>(visible.y)};
}

QCoro::Task<Expected<RecognizedText, TextRecognitionError>> recognizeFlattened(Flattener flatten, QImage image,
                                                                               AnnotationDocument document,
                                                                               std::optional<QRectF> region,
                                                                               std::stop_token stop) {
    auto work = [flatten = std::move(flatten), image = std::move(image), document = std::move(document), region,
                 stop]() -> Expected<RecognizedText, TextRecognitionError> {
        auto rendered = flattened(flatten, image, document);
        if (!rendered) return unexpected(std::move(rendered).error());
        std::optional<QRectF> shifted;
        if (region) shifted = region->normalized().translated(-cropOrigin(document, image.size()));
        return recognize(*rendered, shifted, userLanguages(), stop);
    };
    return onRecognitionPool<RecognizedText>(std::move(work), stop);
}

QCoro::Task<Expected<TextLayout, TextRecognitionError>>
readLayoutFlattened(Flattener flatten, QImage image, AnnotationDocument document, std::stop_token stop) {
    auto work = [flatten = std::move(flatten), image = std::move(image), document = std::move(document),
                 stop]() -> Expected<TextLayout, TextRecognitionError> {
        auto rendered = flattened(flatten, image, document);
        if (!rendered) return unexpected(std::move(rendered).error());
        return readLayout(*rendered, userLanguages(), stop);
    };
    return onRecognitionPool<TextLayout>(std::move(work), stop);
}

QCoro::Task<Expected<std::vector<SensitiveRegion>, TextRecognitionError>>
findSensitiveData(Flattener flatten, QImage image, AnnotationDocument document, std::vector<std::string> languages,
                  std::stop_token stop) {
    auto work = [flatten = std::move(flatten), image = std::move(image), document = std::move(document),
                 languages = std::move(languages),
                 stop]() -> Expected<std::vector<SensitiveRegion>, TextRecognitionError> {
        auto rendered = flattened(flatten, image, document);
        if (!rendered) return unexpected(std::move(rendered).error());
        return findSensitiveDataInRendered(*rendered, cropOrigin(document, image.size()), languages, stop);
    };
    return onRecognitionPool<std::vector<SensitiveRegion>>(std::move(work), stop);
}

Flattener annotationRendererFlattener() {
    return [](const QImage& image, const AnnotationDocument& document) -> Expected<QImage, std::string> {
        auto rendered = AnnotationRenderer::render(image, document);
        if (!rendered) return unexpected(std::string(renderErrorName(rendered.error())));
        return *std::move(rendered);
    };
}

QCoro::Task<Expected<RecognizedText, TextRecognitionError>>
recognizeFlattened(QImage image, AnnotationDocument document, std::optional<QRectF> region, std::stop_token stop) {
    co_return co_await recognizeFlattened(annotationRendererFlattener(), std::move(image), std::move(document), region,
                                          stop);
}

QCoro::Task<Expected<TextLayout, TextRecognitionError>> readLayoutFlattened(QImage image, AnnotationDocument document,
                                                                            std::stop_token stop) {
    co_return co_await readLayoutFlattened(annotationRendererFlattener(), std::move(image), std::move(document), stop);
}

QCoro::Task<Expected<std::vector<SensitiveRegion>, TextRecognitionError>>
findSensitiveData(QImage image, AnnotationDocument document, std::vector<std::string> languages, std::stop_token stop) {
    co_return co_await findSensitiveData(annotationRendererFlattener(), std::move(image), std::move(document),
                                         std::move(languages), stop);
}

bool detail::StartOnce::begin() {
    std::lock_guard guard(lock_);
    if (started_) return false;
    started_ = true;
    return true;
}

void detail::StartOnce::reset() {
    std::lock_guard guard(lock_);
    started_ = false;
}

void warmUp() {
    if (!warmedUp.begin()) return;
    recognitionPool().start(
        [] {
            // Lowest priority: nobody waits for this.
            QThread::currentThread()->setPriority(QThread::LowestPriority);
            QImage blank(64, 32, QImage::Format_ARGB32_Premultiplied);
            if (!blank.isNull()) {
                blank.fill(Qt::transparent);
                (void)recognize(blank, std::nullopt, userLanguages());
            }
            QThread::currentThread()->setPriority(QThread::NormalPriority);
        },
        -1);
}

} // namespace tavrelo::TextRecognizer
