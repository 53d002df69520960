#include "Recognition/TesseractEngine.h"

#include "Foundation/Text.h"
#include "Logging/Log.h"
#include "Recognition/RecognitionLanguages.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

namespace tavrelo::detail {

namespace {

// Screenshots carry no resolution; this is a typical one for a high-density
// display, which the engine uses to judge text sizes.
constexpr int sourceResolution = 144;

// The recogniser reads text lines normalised to a fixed height; lines under
// this many pixels (user-interface text on a display of normal density) lose
// dots, spaces and thin letters, which reading them at twice the size mends.
constexpr int smallTextHeight = 20;

// Tesseract parallelises inside one recognition with OpenMP. Several
// recognitions at once then oversubscribe the processor so badly that they take
// minutes instead of seconds. OMP_THREAD_LIMIT only counts when it is set before
// the OpenMP runtime loads, which is before main() runs, so each recognising
// thread also turns its own parallel regions off here. The runtime is looked up
// rather than linked: without OpenMP there is nothing to turn off.
void singleThreadedOpenMp() {
    using SetMaxActiveLevels = void (*)(int);
    thread_local bool done = false;
    if (done) return;
    done = true;
    if (auto set = reinterpret_cast<SetMaxActiveLevels>(dlsym(RTLD_DEFAULT, "omp_set_max_active_levels"))) set(0);
}

struct CancelCheck {
    std::stop_token stop;
    const std::function<void()>* onCheck;
};

bool shouldCancel(void* context, int /*words*/) {
    auto* check = static_cast<CancelCheck*>(context);
    if (check->onCheck && *check->onCheck) (*check->onCheck)();
    return check->stop.stop_requested();
}

QString takeText(char* utf8) {
    QString text = QString::fromUtf8(utf8);
    delete[] utf8;
    while (text.endsWith(u'\n')) text.chop(1);
    return text;
}

QRect boxAt(const tesseract::PageIterator& it, tesseract::PageIteratorLevel level) {
    int left = 0, top = 0, right = 0, bottom = 0;
    if (!it.BoundingBox(level, &left, &top, &right, &bottom)) return {};
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

/// A box found in the read pixels mapped back to the caller's image: divided by
/// the scale, edges rounded outwards, then moved by the origin.
QRect mappedBack(const QRect& box, double scale, QPoint origin) {
    if (scale == 1) return box.translated(origin);
    const int left = static_cast<int>(std::floor(box.left() / scale));
    const int top = static_cast<int>(std::floor(box.top() / scale));
    const int right = static_cast<int>(std::ceil((box.right() + 1) / scale));
    const int bottom = static_cast<int>(std::ceil((box.bottom() + 1) / scale));
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).translated(origin);
}

/// Light text on a dark ground (a dark theme) is read faster, and at least as
/// well, inverted. Judged on the mean luminance of a sample of the area.
bool isMostlyDark(const QImage& image, const QRect& area) {
    const int step = std::max(1, std::min(area.width(), area.height()) / 64);
    long long sum = 0, count = 0;
    for (int y = area.top(); y <= area.bottom(); y += step) {
        for (int x = area.left(); x <= area.right(); x += step) {
            sum += qGray(image.pixel(x, y));
            ++count;
        }
    }
    return count > 0 && sum < 128 * count;
}

bool setImage(tesseract::TessBaseAPI& tess, QImage& pixels, const QRect& area, double scale) {
    pixels.convertTo(QImage::Format_RGBA8888);
    if (pixels.isNull()) return false;
    tess.SetImage(pixels.constBits(), pixels.width(), pixels.height(), 4, static_cast<int>(pixels.bytesPerLine()));
    tess.SetSourceResolution(static_cast<int>(sourceResolution * scale));
    tess.SetRectangle(area.x(), area.y(), area.width(), area.height());
    return true;
}

/// 2 when the median height of the text lines of the layout is small, else 1.
/// The layout stays with the engine for a recognition at the same size.
double scaleForTextHeight(tesseract::TessBaseAPI& tess) {
    std::unique_ptr<tesseract::PageIterator> it(tess.AnalyseLayout());
    std::vector<int> heights;
    if (it && !it->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            const QRect box = boxAt(*it, tesseract::RIL_TEXTLINE);
            if (!box.isEmpty()) heights.push_back(box.height());
        } while (it->Next(tesseract::RIL_TEXTLINE));
    }
    if (heights.empty()) return 1;
    std::nth_element(heights.begin(), heights.begin() + heights.size() / 2, heights.end());
    return heights[heights.size() / 2] < smallTextHeight ? 2 : 1;
}

std::vector<OcrLine> readLines(tesseract::TessBaseAPI& api, bool withSymbols) {
    using tesseract::RIL_SYMBOL;
    using tesseract::RIL_TEXTLINE;
    std::vector<OcrLine> lines;
    std::unique_ptr<tesseract::ResultIterator> it(api.GetIterator());
    if (!it || it->Empty(RIL_TEXTLINE)) return lines;
    do {
        if (it->Empty(RIL_TEXTLINE)) continue;
        OcrLine line;
        line.text = takeText(it->GetUTF8Text(RIL_TEXTLINE));
        line.box = boxAt(*it, RIL_TEXTLINE);
        line.confidence = it->Confidence(RIL_TEXTLINE) / 100.0f;
        if (withSymbols) {
            do {
                if (it->Empty(RIL_SYMBOL)) continue;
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

namespace {
std::atomic<int> enginesLoaded{0};
} // namespace

TesseractEngine::TesseractEngine(std::unique_ptr<Api> api) : api_(std::move(api)) {
    ++enginesLoaded;
}

TesseractEngine::~TesseractEngine() {
    api_->tess.End();
    --enginesLoaded;
}

int TesseractEngine::loadedCount() {
    return enginesLoaded.load();
}

namespace {
thread_local std::map<std::string, std::unique_ptr<TesseractEngine>> threadEngines;
} // namespace

void TesseractEngine::releaseThisThreadsEngines() {
    threadEngines.clear();
}

Expected<TesseractEngine*, TextRecognitionError> TesseractEngine::forThisThread(const std::string& dataLanguages,
                                                                                LanguageCorrection correction) {
    auto& engines = threadEngines;
    const std::string key = dataLanguages + (correction == LanguageCorrection::on ? "|corrected" : "|literal");
    if (auto found = engines.find(key); found != engines.end()) return found->second.get();

    auto api = std::make_unique<Api>();
    // The word lists are what correct the reading towards words; they can only
    // be left out when the data loads.
    std::vector<std::string> names, values;
    if (correction == LanguageCorrection::off) {
        names = {"load_system_dawg", "load_freq_dawg"};
        values = {"0", "0"};
    }
    const std::string dataDirectory = RecognitionLanguages::dataDirectory();
    if (api->tess.Init(dataDirectory.c_str(), dataLanguages.c_str(), tesseract::OEM_LSTM_ONLY, nullptr, 0, &names,
                       &values, false) != 0) {
        qCWarning(Log::app()).noquote() << "Text recognition could not load the language data" << dataLanguages.c_str()
                                        << "from" << dataDirectory.c_str();
        return unexpected(TextRecognitionError::failed("The text recognition data for \"" + dataLanguages +
                                                       "\" could not be loaded."));
    }
    // Tesseract's own diagnostics go nowhere; the program reports failures itself.
    api->tess.SetVariable("debug_file", "/dev/null");
    auto* engine = new TesseractEngine(std::move(api));
    engines.emplace(key, engine);
    return engine;
}

Expected<std::vector<OcrLine>, TextRecognitionError>
TesseractEngine::recognize(const QImage& image, const QRect& area, std::stop_token stop, const OcrOptions& options) {
    if (stop.stop_requested()) return unexpected(TextRecognitionError::cancelled());
    singleThreadedOpenMp();
    const auto unprepared = [] {
        return unexpected(TextRecognitionError::failed("The image could not be prepared for reading."));
    };

    // `pixels` is what the engine reads and `readArea` the part of it; a box
    // found there maps back to `image` through `scale` and `origin`.
    QImage pixels = image;
    QRect readArea = area;
    QPoint origin(0, 0);
    if (options.invertDark && isMostlyDark(image, area)) {
        pixels = image.copy(area);
        pixels.invertPixels();
        origin = area.topLeft();
        readArea = pixels.rect();
    }
    tesseract::TessBaseAPI& tess = api_->tess;
    // Reusing an instance carries adapted character shapes over from the last
    // image, which makes results depend on what was read before.
    tess.ClearAdaptiveClassifier();
    tess.SetPageSegMode(static_cast<tesseract::PageSegMode>(options.pageSegmentation));
    if (!setImage(tess, pixels, readArea, 1)) return unprepared();

    const double scale = options.scale == 0 ? scaleForTextHeight(tess) : options.scale;
    if (scale != 1) {
        pixels = pixels.copy(readArea).scaled(readArea.size() * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        origin += readArea.topLeft();
        readArea = pixels.rect();
        if (!setImage(tess, pixels, readArea, scale)) return unprepared();
    }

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
    for (OcrLine& line : lines) {
        line.box = mappedBack(line.box, scale, origin);
        for (OcrSymbol& symbol : line.symbols) symbol.box = mappedBack(symbol.box, scale, origin);
    }
    return lines;
}

std::optional<std::vector<std::pair<qsizetype, qsizetype>>> symbolOffsets(const OcrLine& line) {
    std::vector<std::pair<qsizetype, qsizetype>> offsets;
    offsets.reserve(line.symbols.size());
    qsizetype at = 0;
    for (const OcrSymbol& symbol : line.symbols) {
        if (symbol.text.isEmpty()) return std::nullopt;
        while (at < line.text.size() && line.text[at].isSpace() &&
               !QStringView(line.text).sliced(at).startsWith(symbol.text))
            ++at;
        if (!QStringView(line.text).sliced(at).startsWith(symbol.text)) return std::nullopt;
        offsets.emplace_back(at, at + symbol.text.size());
        at += symbol.text.size();
    }
    return offsets;
}

std::optional<QRect> characterBox(const OcrLine& line, qsizetype lower, qsizetype upper) {
    const auto offsets = symbolOffsets(line);
    if (!offsets) return std::nullopt;
    QRect box;
    for (std::size_t i = 0; i < offsets->size(); ++i) {
        const auto [start, end] = (*offsets)[i];
        if (start < upper && lower < end) box = box.united(line.symbols[i].box);
    }
    if (box.isNull()) return std::nullopt;
    return box;
}

std::optional<TextLayoutLine> layoutLine(const OcrLine& line) {
    const QString trimmed = trimmedSpacesAndTabs(line.text);
    if (trimmed.isEmpty()) return std::nullopt;
    TextLayoutLine out{trimmed, QRectF(line.box), {}};
    const auto offsets = symbolOffsets(line);
    if (!offsets) return out;
    // The trim takes only blanks from the front, so the text begins after them.
    qsizetype leading = 0;
    while (line.text[leading] == u' ' || line.text[leading] == u'\t') ++leading;
    out.characterBoxes.resize(static_cast<std::size_t>(trimmed.size()));
    for (std::size_t i = 0; i < offsets->size(); ++i) {
        for (qsizetype at = (*offsets)[i].first - leading; at < (*offsets)[i].second - leading; ++at) {
            if (at >= 0 && at < trimmed.size())
                out.characterBoxes[static_cast<std::size_t>(at)] = QRectF(line.symbols[i].box);
        }
    }
    return out;
}

} // namespace tavrelo::detail
