/*
 * Builds an editor fixture on disk and loads it back. Writing goes in a fixed order: the pictures
 * and their history records, then the draft for the second capture, and last the JSON summary, so
 * the summary is there only once everything it names has been stored. Reading uses the summary
 * alone and does not open the history or the drafts. Both directions return nullopt on failure and
 * share the same JSON keys, so a key changed on one side must be changed on the other.
 */
#include "EditorFixture.h"

#include "Screenshots.h"

#include "Composition/CoreServices.h"
#include "Persistence/DraftStore.h"
#include "Persistence/JSONHistoryRepository.h"
#include "support/AnnotationBuilders.h"
#include "support/AsyncTest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavui {
namespace {

using namespace tavrelo;

constexpr const char* fixtureFile = "fixture.json";

QJsonObject rectJson(const Rect& r) {
    return {{"x", r.x}, {"y", r.y}, {"width", r.width}, {"height", r.height}};
}

} // namespace

// Worked out from the directory each time, as is the drafts folder, so neither path has to be kept
// in step with it.
QString EditorFixture::historyFile() const { return QDir(directory).filePath(QStringLiteral("history.json")); }
QString EditorFixture::draftsFolder() const { return QDir(directory).filePath(QStringLiteral("Drafts")); }

std::optional<EditorFixture> EditorFixture::write(const QString& directory, std::vector<QSize> sizes) {
    // An empty list means the defaults. A list of one size gets past this but fails below, since
    // the draft needs a second capture.
    if (sizes.empty()) sizes = {QSize(2880, 1800), QSize(1920, 1080), QSize(1440, 900)};
    if (!QDir().mkpath(directory)) return std::nullopt;
    EditorFixture fixture;
    // Made absolute, so the paths stored in the history and the summary do not depend on the
    // working directory of whoever reads them.
    fixture.directory = QDir(directory).absolutePath();
    const QDir dir(fixture.directory);
    // Fixed times, so two fixtures give the same pictures: 2026-12-17 09:12:40 UTC and earlier.
    const double newest = Date::fromUnixSeconds(1797498760).secondsSinceReferenceDate;
    const char* names[] = {"Screenshot 2026-12-17 at 09.12.40", "Screenshot 2026-12-17 at 09.10.05",
                           "Screenshot 2026-12-17 at 09.02.51"};
    // Seconds before the newest capture, matching the times in the names: 155 s before 09:12:40 is
    // 09:10:05, and 589 s before it is 09:02:51. Names and ages must be changed together.
    const double ages[] = {0, 155, 589};
    const CoreServices core;
    auto history = core.makeHistory(fixture.historyFile().toStdString());
    // Stops at three because there are three names and three ages; further sizes are ignored.
    for (std::size_t i = 0; i < sizes.size() && i < 3; ++i) {
        const QString path = dir.filePath(QString::fromLatin1(names[i]) + QStringLiteral(".png"));
        if (!screenshotLike(sizes[i].width(), sizes[i].height()).save(path, "PNG")) return std::nullopt;
        // The id is random, so two fixtures look the same but have different ids. Scripts have to
        // take ids from the summary.
        const CaptureRecord record(Uuid::random(), Date(newest - ages[i]), StoredFileReference(path.toStdString()),
                                   std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                   CaptureSource::nativeWatcher, std::nullopt);
        // Each record is waited for before the next is begun, so a failed store ends the write at
        // once.
        const auto stored = test::runUntilDone(history->upsert(record));
        if (!stored) return std::nullopt;
        fixture.captures.push_back({record.id(), path, sizes[i]});
    }
    if (fixture.captures.size() < 2) return std::nullopt;
    const Capture& second = fixture.captures[1];
    fixture.selected = second.id;
    const double w = second.size.width(), h = second.size.height();
    // For the default 1920 × 1080 this gives x 120, y 81, width 1600 and height 900. The arrow and
    // the text box, also placed by fractions of the size, lie inside that area.
    fixture.crop = Rect(std::round(w / 16), std::round(h * 0.075), std::round(w * 5 / 6), std::round(h * 5 / 6));
    AnnotationDocument document(Size{w, h});
    document.annotations = std::vector<Annotation>{
        test::annotation(test::arrow({w * 0.18, h * 0.28}, {w * 0.4, h * 0.47}), test::styleWith(6)),
        test::annotation(test::textBox(Rect(w * 0.42, h * 0.5, w * 0.2, h * 0.06), Text("Check this")),
                         test::styleWith(2, std::nullopt, std::round(h / 30))),
    };
    document.crop = fixture.crop;
    auto drafts = core.makeDrafts(fixture.draftsFolder().toStdString());
    // Stored under the second capture's id, the same id the summary gives as selected.
    const auto saved = test::runUntilDone(drafts->save(AnnotationDraft{document, std::nullopt}, second.id));
    if (!saved) return std::nullopt;

    QJsonArray captures;
    for (const Capture& c : fixture.captures)
        captures.append(QJsonObject{{"id", QString::fromStdString(c.id.toString())},
                                    {"path", c.path},
                                    {"name", QFileInfo(c.path).completeBaseName()},
                                    {"width", c.size.width()},
                                    {"height", c.size.height()}});
    const QJsonObject root{{"captures", captures},
                           {"selected", QString::fromStdString(fixture.selected.toString())},
                           {"crop", rectJson(fixture.crop)},
                           {"history", fixture.historyFile()},
                           {"drafts", fixture.draftsFolder()}};
    QFile out(dir.filePath(QString::fromLatin1(fixtureFile)));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return std::nullopt;
    out.write(QJsonDocument(root).toJson());
    return fixture;
}

std::optional<EditorFixture> EditorFixture::read(const QString& directory) {
    QFile in(QDir(directory).filePath(QString::fromLatin1(fixtureFile)));
    // Refuses a file above 1,048,576 bytes before reading it into memory.
    if (!in.open(QIODevice::ReadOnly) || in.size() > (1 << 20)) return std::nullopt;
    const QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
    EditorFixture fixture;
    fixture.directory = QDir(directory).absolutePath();
    // Broken JSON or a missing key gives an empty array here, so the loop does nothing and the
    // check on captures below returns nullopt.
    for (const QJsonValue& v : root.value(QStringLiteral("captures")).toArray()) {
        const QJsonObject c = v.toObject();
        const auto id = Uuid::parse(c.value(QStringLiteral("id")).toString().toStdString());
        if (!id) return std::nullopt;
        fixture.captures.push_back({*id, c.value(QStringLiteral("path")).toString(),
                                    QSize(c.value(QStringLiteral("width")).toInt(),
                                          c.value(QStringLiteral("height")).toInt())});
    }
    const auto selected = Uuid::parse(root.value(QStringLiteral("selected")).toString().toStdString());
    if (!selected || fixture.captures.empty()) return std::nullopt;
    fixture.selected = *selected;
    const QJsonObject crop = root.value(QStringLiteral("crop")).toObject();
    // A missing crop is not an error: absent numbers read as 0, which gives an empty rectangle.
    fixture.crop = Rect(crop.value(QStringLiteral("x")).toDouble(), crop.value(QStringLiteral("y")).toDouble(),
                        crop.value(QStringLiteral("width")).toDouble(), crop.value(QStringLiteral("height")).toDouble());
    return fixture;
}

} // namespace tavui
