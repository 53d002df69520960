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
    std::int64_t schemaVersion = writtenSchemaVersion;
    std::vector<CaptureRecord> records;

    static IndexFile decode(const JsonIn& in) {
        // Read in key order; any integer version is accepted.
        auto records = in["records"].asArrayOf<CaptureRecord>();
        return IndexFile{in.get<std::int64_t>("schemaVersion"), std::move(records)};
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
    return std::move(index->records);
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

std::string corruptName(const std::string& path, std::int64_t unixSeconds) {
    const auto [stem, extension] = paths::splitExtension(paths::lastComponent(path));
    return stem + ".corrupt-" + std::to_string(unixSeconds) + ".json";
}

Expected<std::string, int> moveAside(const std::string& path, std::int64_t unixSeconds) {
    return AtomicFileWriter::moveToFreeName(path, paths::deletingLastComponent(path), corruptName(path, unixSeconds),
                                            kMaximumCorruptNumber);
}

} // namespace HistoryIndexFile

} // namespace tavrelo
