// Text recognition on generated screenshots of known content: time (cold, with
// the model load, and warm) and character error rate, for the settings that
// matter on screenshots, against the tesseract command-line tool on the same
// images.
//
//   ./build/bench/bench_text_recognition [--benchmark_filter=...]
//
// Images: 1440 x 900 (UI text of 12-15 pixels) and 2880 x 1800 (the same at
// twice the density), light and dark, 41 rows: a title, 10 sidebar items and
// 30 file rows of name, date and size. The error rate is the edit distance
// between the known text and the recognised text, both read row by row from
// left to right, divided by the length of the known text.
#include "Recognition/TesseractEngine.h"
#include "ScreenshotGenerator.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <thread>

using namespace tavrelo;
using bench::makeScreenshot;
using bench::Screenshot;
using bench::Segment;
using detail::OcrLine;

namespace {

std::size_t editDistance(const std::u32string& a, const std::u32string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

std::u32string stream(const std::vector<QString>& pieces) {
    QString joined;
    for (const QString& piece : pieces) joined += piece.simplified() + " ";
    return joined.simplified().toStdU32String();
}

/// Each recognised line is placed at the known segment it overlaps most (lines
/// overlapping none go last), then read in that order, left to right.
double characterErrorRate(const Screenshot& shot, const std::vector<Segment>& recognised) {
    std::vector<QString> known;
    for (const Segment& s : shot.known) known.push_back(s.text);
    std::vector<std::pair<std::pair<std::size_t, int>, QString>> placed;
    for (const Segment& r : recognised) {
        std::size_t best = shot.known.size();
        long long bestArea = 0;
        for (std::size_t i = 0; i < shot.known.size(); ++i) {
            const QRect overlap = shot.known[i].box.intersected(r.box);
            const long long area = overlap.isEmpty() ? 0 : 1LL * overlap.width() * overlap.height();
            if (area > bestArea) best = i, bestArea = area;
        }
        placed.push_back({{best, r.box.x()}, r.text});
    }
    std::stable_sort(placed.begin(), placed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<QString> read;
    for (const auto& [key, text] : placed) read.push_back(text);
    const std::u32string expected = stream(known);
    return double(editDistance(expected, stream(read))) / double(expected.size());
}

/// The known segments inside a region, for reading a region.
Screenshot restrictedTo(const Screenshot& shot, const QRect& region) {
    Screenshot part = shot;
    part.known.clear();
    for (const Segment& s : shot.known) {
        if (region.contains(s.box.center())) part.known.push_back(s);
    }
    return part;
}

std::vector<Segment> segments(const std::vector<OcrLine>& lines) {
    std::vector<Segment> out;
    for (const OcrLine& line : lines) out.push_back({line.text, line.box});
    return out;
}

std::vector<Screenshot>& screenshots() {
    static std::vector<Screenshot> shots;
    return shots;
}

struct Variant {
    const char* name;
    detail::OcrOptions options;
    bool forDarkOnly = false;
};

// "chosen" is what the program uses: small text enlarged, dark areas inverted.
const Variant variants[] = {
    {"chosen", {}},
    {"plain", {3, 1.0, false, false, {}}},
    {"sparse", {11, 1.0, false, false, {}}},
    {"scale2", {3, 2.0, false, false, {}}},
    {"invert", {3, 1.0, true, false, {}}, true},
};

std::vector<OcrLine> readOnce(const QImage& image, const QRect& area, const detail::OcrOptions& options) {
    auto engine = detail::TesseractEngine::forThisThread("eng", detail::LanguageCorrection::on);
    if (!engine) std::abort();
    auto lines = (*engine)->recognize(image, area, {}, options);
    if (!lines) std::abort();
    return *lines;
}

void warm(benchmark::State& state, const Screenshot* shot, const Variant* v, bool region) {
    const QImage& image = shot->image;
    const QRect area = region ? shot->region : image.rect();
    readOnce(image, area, v->options); // engine loaded outside the timing
    double cer = 0;
    for (auto _ : state) {
        const auto lines = readOnce(image, area, v->options);
        cer = characterErrorRate(region ? restrictedTo(*shot, area) : *shot, segments(lines));
    }
    state.counters["CER%"] = cer * 100;
}

void cold(benchmark::State& state, const Screenshot* shot) {
    double cer = 0;
    for (auto _ : state) {
        // A new thread has no engine yet: this includes loading the model.
        std::thread([&] {
            cer = characterErrorRate(*shot, segments(readOnce(shot->image, shot->image.rect(), {})));
        }).join();
    }
    state.counters["CER%"] = cer * 100;
}

std::vector<Segment> readTsv(const QString& path) {
    // Level 4 rows are lines with their boxes; level 5 rows are their words.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    std::map<QString, Segment> lines;
    std::vector<QString> order;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QStringList c = QString::fromUtf8(raw).split('\t');
        if (c.size() < 12 || c[0] == "level") continue;
        const QString key = c[1] + "/" + c[2] + "/" + c[3] + "/" + c[4];
        if (c[0] == "4") {
            lines[key] = {{}, QRect(c[6].toInt(), c[7].toInt(), c[8].toInt(), c[9].toInt())};
            order.push_back(key);
        } else if (c[0] == "5" && !c[11].trimmed().isEmpty()) {
            lines[key].text += (lines[key].text.isEmpty() ? "" : " ") + c[11];
        }
    }
    std::vector<Segment> out;
    for (const QString& key : order) out.push_back(lines[key]);
    return out;
}

void commandLine(benchmark::State& state, const Screenshot* shot) {
    const QString out = shot->path + ".out";
    const std::string command = "OMP_THREAD_LIMIT=1 tesseract '" + shot->path.toStdString() + "' '" +
                                out.toStdString() + "' -l eng --psm 3 tsv >/dev/null 2>&1";
    double cer = 0;
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the tesseract command-line tool is not installed");
            return;
        }
        cer = characterErrorRate(*shot, readTsv(out + ".tsv"));
    }
    state.counters["CER%"] = cer * 100;
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("OMP_THREAD_LIMIT", "1", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir folder;
    for (int density : {1, 2}) {
        for (bool isDark : {false, true}) {
            Screenshot shot = makeScreenshot(density, isDark);
            shot.path = folder.filePath(shot.name + ".png");
            shot.image.save(shot.path);
            screenshots().push_back(std::move(shot));
        }
    }
    for (const Screenshot& shot : screenshots()) {
        const std::string n = shot.name.toStdString();
        benchmark::RegisterBenchmark(("cold/chosen/" + n).c_str(), cold, &shot)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        for (const Variant& v : variants) {
            if (v.forDarkOnly && !shot.name.endsWith("dark")) continue;
            benchmark::RegisterBenchmark(("warm/" + std::string(v.name) + "/" + n).c_str(), warm, &shot, &v, false)
                ->Iterations(1)
                ->Repetitions(5)
                ->ReportAggregatesOnly(true)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RegisterBenchmark(("region/chosen/" + n).c_str(), warm, &shot, &variants[0], true)
            ->Iterations(1)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("cli/psm3/" + n).c_str(), commandLine, &shot)
            ->Iterations(1)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
