#pragma once
// One Tesseract instance with its language data loaded, owned by one thread.
// An instance is not safe to share; each worker thread keeps its own, created
// on its first recognition (loading the data costs time and memory, so never
// before it is needed).

#include "Foundation/Expected.h"
#include "Recognition/RecognizedText.h"

#include <QImage>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tavrelo::detail {

/// One recognised character with its box.
struct OcrSymbol {
    QString text;
    QRect box;
};

/// One recognised line as the engine reports it.
struct OcrLine {
    QString text;                   ///< the line's text without its final line break, otherwise untouched
    QRect box;                      ///< pixels of the whole image
    float confidence = 0;           ///< 0 to 1
    std::vector<OcrSymbol> symbols; ///< in reading order; filled only when asked for
};

/// With correction, dictionaries steer the reading towards words; without,
/// codes, keys and numbers are read as written.
enum class LanguageCorrection { on, off };

/// Settings that change how an image is read. The defaults are what measured
/// best on screenshots (see bench/text_recognition.cpp).
struct OcrOptions {
    int pageSegmentation = 3; ///< Tesseract's page segmentation mode (3: automatic)
    /// Enlargement before reading; 0 chooses it from the height of the text lines
    /// the layout pass finds: small text is read at twice its size.
    double scale = 0;
    /// A mostly dark area is read inverted, as dark text on a light ground.
    bool invertDark = true;
    bool withSymbols = false; ///< also report every character's box
    /// Called each time the engine asks whether to stop (lets tests act mid-recognition).
    std::function<void()> onCancelCheck;
};

class TesseractEngine {
public:
    ~TesseractEngine();
    TesseractEngine(const TesseractEngine&) = delete;
    TesseractEngine& operator=(const TesseractEngine&) = delete;

    /// The calling thread's engine for these data languages ("eng+spa") and
    /// correction, loading it on first use. Lives until the thread ends, or
    /// until the thread releases its engines.
    static Expected<TesseractEngine*, TextRecognitionError> forThisThread(const std::string& dataLanguages,
                                                                          LanguageCorrection correction);

    /// Ends the calling thread's engines now. Tesseract shares its word lists
    /// between engines through a cache of its own that is destroyed with the
    /// program; an engine ended after that leaks them, and a thread's own
    /// clean-up may still run when a pool has already reported it finished.
    static void releaseThisThreadsEngines();

    /// The engines loaded now, on all threads together.
    static int loadedCount();

    /// Reads the lines inside `area` (pixels of `image`, already clipped to it).
    /// Stops early with `cancelled` once `stop` is requested.
    Expected<std::vector<OcrLine>, TextRecognitionError>
    recognize(const QImage& image, const QRect& area, std::stop_token stop, const OcrOptions& options = {});

private:
    struct Api;
    explicit TesseractEngine(std::unique_ptr<Api> api);
    std::unique_ptr<Api> api_;
};

/// Where each character of the line lies in its text: the UTF-16 offsets
/// [first, second) of each of `line.symbols`, in the same order; none when the
/// characters cannot be lined up with the text (each must come next, after any
/// spaces between words).
std::optional<std::vector<std::pair<qsizetype, qsizetype>>> symbolOffsets(const OcrLine& line);

/// The box of the characters at UTF-16 offsets [lower, upper) of the line's text,
/// the union of the boxes of the characters it touches; none when the characters
/// cannot be lined up with the text or the range touches none.
std::optional<QRect> characterBox(const OcrLine& line, qsizetype lower, qsizetype upper);

/// The line as selectable text: its text trimmed of spaces and tabs as
/// `TextRecognizer::recognize` trims it, with the box of the character at each
/// UTF-16 offset of the trimmed text (offsets counted after the trim); no
/// character boxes when the characters cannot be lined up. None for a line of
/// blanks.
std::optional<TextLayoutLine> layoutLine(const OcrLine& line);

} // namespace tavrelo::detail
