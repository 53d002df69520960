#include "Persistence/DraftFolder.h"

#include "Foundation/Paths.h"
#include "Logging/Log.h"
#include "Persistence/FileContents.h"
#include "Persistence/JsonFileWriting.h"
#include "Persistence/LeftoverTemporaryFiles.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <variant>

#include <unistd.h>

namespace tavrelo {

namespace {

struct Undecodable {};
/// What reading one draft file gave: the draft, the errno of a failed read,
/// or a file that is not a draft.
using ReadOutcome = std::variant<AnnotationDraft, int, Undecodable>;

ReadOutcome readDraft(const std::string& path) {
    auto bytes = readFileContents(path);
    if (!bytes) return bytes.error();
    auto draft = decodeJsonText<AnnotationDraft>(*bytes);
    if (!draft) {
        qCCritical(Log::history(), "Draft unreadable; ignoring it");
        return Undecodable{};
    }
    return std::move(*draft);
}

void removeIgnoringFailure(const std::string& path) {
    ::unlink(path.c_str());
}

} // namespace

std::string DraftFolder::fileFor(const Uuid& id) const {
    return paths::appendComponent(directory_, id.toString() + ".json");
}

std::optional<AnnotationDraft> DraftFolder::load(const Uuid& id) const {
    auto outcome = readDraft(fileFor(id));
    if (auto* draft = std::get_if<AnnotationDraft>(&outcome)) return std::move(*draft);
    return std::nullopt;
}

Expected<void, PersistenceError> DraftFolder::save(const AnnotationDraft& draft, const Uuid& id) const {
    if (auto made = createFolder(directory_); !made) return made;
    const std::string file = fileFor(id);
    if (draft.isNothingToKeep()) {
        removeIgnoringFailure(file);
        return {};
    }
    return writeJsonFile(file, draft.toJson());
}

void DraftFolder::remove(const Uuid& id) const {
    removeIgnoringFailure(fileFor(id));
}

void DraftFolder::prune(const std::unordered_set<Uuid>& keeping) const {
    clearLeftoverTemporaryFiles(directory_, Log::history());
    std::error_code ec;
    std::filesystem::directory_iterator it(directory_, ec);
    for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        const auto [stem, extension] = paths::splitExtension(name);
        if (extension != "json") continue;
        const auto id = Uuid::parse(stem);
        if (!id || keeping.contains(*id)) continue;
        // The listed entry itself: on a case-sensitive file system a
        // lower-case name is another file than the upper-case one the id
        // gives, and must not be judged by that one's absence.
        const std::string path = it->path().string();
        auto outcome = readDraft(path);
        if (auto* error = std::get_if<int>(&outcome)) {
            // Gone meanwhile, or only unreadable for now (permissions, I/O,
            // too many open files): unexported work must not go with it.
            if (*error != ENOENT)
                qCWarning(Log::history(), "Draft could not be read; keeping it: %s", std::strerror(*error));
            continue;
        }
        auto* draft = std::get_if<AnnotationDraft>(&outcome);
        if (!draft || !draft->hasUnexportedChanges()) removeIgnoringFailure(path);
    }
}

} // namespace tavrelo
