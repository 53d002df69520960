#include "Recognition/TesseractEngine.h"

#include "Logging/Log.h"
#include "Recognition/RecognitionLanguages.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <cmath>
#include <map>

namespace tavrelo::detail {

namespace {

// Screenshots carry no resolution; this is a typical one for a high-density
// display, which the engine uses to judge text sizes.
constexpr int sourceResolution = 144;

// Tesseract parallelises inside one recognition with OpenMP. Several
// recognitions at once then oversubscribe the processor so badly that they take
// minutes instead of seconds. OMP_THREAD_LIMIT only counts when it is set before
// the OpenMP runtime loads, which is before main() runs, so each recognising
// thread also turns its own parallel regions off here. The runtime is looked up
// rather than linked: without OpenMP there is nothing to turn off.
void singleThreadedOpenMp() {
    using SetMaxActiveLevels = void (*)(int);
    thread_local bool done = false;
    if (done)
        return;
    done = true;
    if (auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels")))
        set(0);
}

struct CancelCheck {
    std::stop_token stop;
    const std::function<void()>* onCheck;
};

bool shouldCancel(void* context, int /*words*/) {
    auto* check = static_cast<CancelCheck*>(context);
    if (check->onCheck && *check->onCheck)
        (*check->onCheck)();
    return check->stop.stop_requested();
}

QString takeText(char* utf8) {
    QString text = QString::fromUtf8(utf8);
    delete[] utf8;
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}

QRect boxAt(const tesseract::ResultIterator& it, tesseract::PageIteratorLevel level) {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!it.BoundingBox(level, &left, &top, &right, &bottom))
        return {};
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

/// A box of the enlarged image mapped back: divided by the scale, edges rounded
/// outwards, then moved to the area's origin.
QRect unscaled(const QRect& box, double scale, QPoint origin) {
    const int left = static_cast<int>(std::floor(box.left() / scale));
    const int top = static_cast<int>(std::floor(box.top() / scale));
    const int right = static_cast<int>(std::ceil((box.right() + 1) / scale));
    const int bottom = static_cast<int>(std::ceil((box.bottom() + 1) / scale));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(origin);
}

std::vector<OcrLine> readLines(tesseract::TessBaseAPI& api, bool withSymbols) {
    using tesseract::RIL_SYMBOL;
    using tesseract::RIL_TEXTLINE;
    std::vector<OcrLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(RIL_TEXTLINE))
        return lines;
    do {
        if (it->Empty(RIL_TEXTLINE))
            continue;
        OcrLine line;
        line.text = takeText(it->GetUTF8Text(RIL_TEXTLINE));
        line.box = boxAt(*it, RIL_TEXTLINE);
        line.confidence = it->Confidence(RIL_TEXTLINE) / 100.0f;
        if (withSymbols) {
            do {
                if (it->Empty(RIL_SYMBOL))
                    continue;
                line.symbols.push_back({takeText(it->GetUTF8Text(RIL_SYMBOL)), boxAt(*it, RIL_SYMBOL)});
            } while (!it->IsAtFinalElement(RIL_TEXTLINE, RIL_SYMBOL) && it->Next(RIL_SYMBOL));
        }
        lines.push_back(std::move(line));
    } while (it->Next(RIL_TEXTLINE));
    return lines;
}

} // namespace

struct TesseractEngine::Api {
    tesseract::TessBaseAPI tess;
};

TesseractEngine::TesseractEngine(std::unique_ptr<Api> api) : api_(std::move(api)) {}

TesseractEngine::~TesseractEngine() {
    api_->tess.End();
}

Expected<TesseractEngine*, TextRecognitionError>
TesseractEngine::forThisThread(const std::string& dataLanguages, LanguageCorrection correction) {
    thread_local std::map<std::string, std::unique_ptr<TesseractEngine>> engines;
    const std::string key =
        dataLanguages + (correction == LanguageCorrection::on ? "|corrected" : "|literal");
    if (auto found = engines.find(key); found != engines.end())
        return found->second.get();

    auto api = std::make_unique<Api>();
    // The word lists are what correct the reading towards words; they can only
    // be left out when the data loads.
    std::vector<std::string> names, values;
    if (correction == LanguageCorrection::off) {
        names = {"load_system_dawg", "load_freq_dawg"};
        values = {"0", "0"};
    }
    const std::string dataDirectory = RecognitionLanguages::dataDirectory();
    if (api->tess.Init(dataDirectory.c_str(), dataLanguages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0,
                       &names, &values, false) != 0) {
        qCWarning(Log::app()).noquote() << "Text recognition could not load the language data"
                                        << dataLanguages.c_str() << "from" << dataDirectory.c_str();
        return unexpected(TextRecognitionError::failed("The text recognition data for \"" + dataLanguages +
                                                       "\" could not be loaded."));
    }
    // Tesseract's own diagnostics go nowhere; the program reports failures itself.
    api->tess.SetVariable("debug_file", "/dev/null");
    auto* engine = new TesseractEngine(std::move(api));
    engines.emplace(key, engine);
    return engine;
}

Expected<std::vector<OcrLine>, TextRecognitionError> TesseractEngine::recognize(const QImage& image,
                                                                                const QRect& area,
                                                                                std::stop_token stop,
                                                                                const OcrOptions& options) {
    if (stop.stop_requested())
        return unexpected(TextRecognitionError::cancelled());
    singleThreadedOpenMp();

    const bool enlarged = options.scale != 1;
    QImage pixels = enlarged ? image.copy(area).scaled(area.size() * options.scale, Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation)
                             : image;
    pixels.convertTo(QImage::Format_RGBA8888);
    if (pixels.isNull())
        return unexpected(TextRecognitionError::failed("The image could not be prepared for reading."));

    tesseract::TessBaseAPI& tess = api_->tess;
    // Reusing an instance carries adapted character shapes over from the last
    // image, which makes results depend on what was read before.
    tess.ClearAdaptiveClassifier();
    tess.SetPageSegMode(static_cast<tesseract::PageSegMode>(options.pageSegmentation));
    tess.SetImage(pixels.constBits(), pixels.width(), pixels.height(), 4,
                  static_cast<int>(pixels.bytesPerLine()));
    tess.SetSourceResolution(static_cast<int>(sourceResolution * (enlarged ? options.scale : 1)));
    if (!enlarged)
        tess.SetRectangle(area.x(), area.y(), area.width(), area.height());

    CancelCheck check{stop, &options.onCancelCheck};
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = &shouldCancel;
    monitor.cancel_this = &check;
    const int status = tess.Recognize(&monitor);
    // Whatever was read by then is dropped once the caller has cancelled.
    if (stop.stop_requested()) {
        tess.Clear();
        return unexpected(TextRecognitionError::cancelled());
    }
    if (status != 0) {
        tess.Clear();
        return unexpected(TextRecognitionError::failed("Text recognition failed."));
    }
    std::vector<OcrLine> lines = readLines(tess, options.withSymbols);
    tess.Clear();
    if (enlarged) {
        for (OcrLine& line : lines) {
            line.box = unscaled(line.box, options.scale, area.topLeft());
            for (OcrSymbol& symbol : line.symbols)
                symbol.box = unscaled(symbol.box, options.scale, area.topLeft());
        }
    }
    return lines;
}

std::optional<QRect> characterBox(const OcrLine& line, qsizetype lower, qsizetype upper) {
    // Line the characters up with the line's text: each character's text must
    // come next, after any spaces between words.
    QRect box;
    qsizetype at = 0;
    for (const OcrSymbol& symbol : line.symbols) {
        if (symbol.text.isEmpty())
            return std::nullopt;
        while (at < line.text.size() && line.text[at].isSpace() &&
               !QStringView(line.text).sliced(at).startsWith(symbol.text))
            ++at;
        if (!QStringView(line.text).sliced(at).startsWith(symbol.text))
            return std::nullopt;
        const qsizetype end = at + symbol.text.size();
        if (at < upper && lower < end)
            box = box.united(symbol.box);
        at = end;
    }
    if (box.isNull())
        return std::nullopt;
    return box;
}

} // namespace tavrelo::detail
