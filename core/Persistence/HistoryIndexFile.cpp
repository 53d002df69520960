/*
 * Translates between the index file and capture records, and keeps copies of files that could not
 * be fully used. read() sorts each outcome into one of four results, so the caller can tell an
 * absent file from a damaged one and from one that merely failed to open. write() makes the folder
 * first, since the JSON writer needs it. moveAside() and copyAside() share corruptName(), so both
 * kinds of kept file follow one naming pattern.
 */
#include "Persistence/HistoryIndexFile.h"

#include "Files/AtomicFileWriter.h"
#include "Foundation/Paths.h"
#include "Persistence/FileContents.h"
#include "Persistence/JsonFileWriting.h"

#include <cerrno>

namespace tavrelo {

namespace HistoryIndexFile {

namespace {

/// How many numbered variants of a corrupt-name are tried after the plain one.
constexpr int kMaximumCorruptNumber = 999;

struct IndexFile {
    std::vector<CaptureRecord> records;
    std::vector<SkippedRecord> skipped;

    // A missing or mistyped "records" or "schemaVersion" fails the whole decode, which read()
    // reports as Corrupt; only failures inside a single element are tolerated.
    static IndexFile decode(const JsonIn& in) {
        // Read in key order; any integer version is accepted.
        IndexFile index;
        std::size_t position = 0;
        for (const JsonIn& element : in["records"].elements()) {
            // Each element is decoded in its own decodeWith() call, so its error comes back as a
            // value here instead of ending the loop.
            auto record = decodeWith(element.raw(), [&](const JsonIn&) { return element.as<CaptureRecord>(); });
            if (record)
                index.records.push_back(std::move(*record));
            else
                index.skipped.push_back(SkippedRecord{position, std::move(record.error())});
            // Counts good and bad elements alike: for good, bad, good, two records are kept and
            // the skipped one has position 1.
            ++position;
        }
        (void)in.get<std::int64_t>("schemaVersion");
        return index;
    }
};

} // namespace

ReadResult read(const std::string& path, const FileCalls& calls) {
    auto bytes = readFileContents(path, calls);
    // No file there: also when a folder on the way is missing or is a file.
    if (!bytes)
        return bytes.error() == ENOENT || bytes.error() == ENOTDIR ? ReadResult(Missing{})
                                                                   : ReadResult(ReadFailed{bytes.error()});
    auto index = decodeJsonText<IndexFile>(*bytes);
    if (!index) return Corrupt{};
    // The bytes are moved out only now, after decoding has finished with them.
    return Index{std::move(index->records), std::move(index->skipped), std::move(*bytes)};
}

Json indexJson(const std::vector<CaptureRecord>& records) {
    Json list = Json::array();
    for (const auto& record : records) list.push_back(record.toJson());
    return Json{{"records", std::move(list)}, {"schemaVersion", writtenSchemaVersion}};
}

Expected<void, PersistenceError> write(const std::string& path, const std::vector<CaptureRecord>& records) {
    if (auto made = createFolder(paths::deletingLastComponent(path)); !made) return made;
    return writeJsonFile(path, indexJson(records));
}

// "history.json" at 1700000000 gives "history.corrupt-1700000000.json". The original extension is
// dropped and ".json" is used whatever it was.
std::string corruptName(const std::string& path, std::int64_t unixSeconds) {
    const auto [stem, extension] = paths::splitExtension(paths::lastComponent(path));
    return stem + ".corrupt-" + std::to_string(unixSeconds) + ".json";
}

Expected<std::string, int> moveAside(const std::string& path, std::int64_t unixSeconds) {
    return AtomicFileWriter::moveToFreeName(path, paths::deletingLastComponent(path), corruptName(path, unixSeconds),
                                            kMaximumCorruptNumber);
}

std::optional<std::string> copyAside(const std::string& path, std::string_view bytes, std::int64_t unixSeconds) {
    const std::string folder = paths::deletingLastComponent(path);
    auto written = AtomicFileWriter::writeNew(bytes, paths::appendComponent(folder, corruptName(path, unixSeconds)));
    if (!written) return std::nullopt;
    // The path returned is the one actually written, which differs from corruptName() when that
    // name was taken.
    return std::move(*written);
}

} // namespace HistoryIndexFile

} // namespace tavrelo
