#pragma once
// The drafts folder's rules: one JSON file per capture, named by its id in
// upper case + ".json"; saving, loading, removing and pruning. Holds nothing
// but the folder, so it may be used from any thread; the draft store's actor
// runs one request at a time, and the atomic write keeps every file whole for
// a reader that overlaps a save.

#include "Foundation/Uuid.h"
#include "Persistence/AnnotationDraft.h"
#include "Persistence/PersistenceError.h"

#include <optional>
#include <string>
#include <unordered_set>

namespace tavrelo {

class DraftFolder {
public:
    /// The folder is not created here.
    explicit DraftFolder(std::string directory) : directory_(std::move(directory)) {}

    const std::string& directory() const { return directory_; }
    std::string fileFor(const Uuid& id) const;

    /// The stored draft, or none when there is no readable one. An undecodable
    /// file is logged ("Draft unreadable; ignoring it") and left in place.
    std::optional<AnnotationDraft> load(const Uuid& id) const;
    /// Creates the folder, then writes the draft atomically; a draft with
    /// nothing to keep removes the file instead (a failed removal is no failure).
    Expected<void, PersistenceError> save(const AnnotationDraft& draft, const Uuid& id) const;
    /// Removes the draft's file, ignoring every failure.
    void remove(const Uuid& id) const;
    /// Removes drafts whose capture is not kept and that hold no unexported
    /// changes or do not decode. A draft that merely could not be read this
    /// time stays. Leftovers of interrupted writes go too (see
    /// LeftoverTemporaryFiles.h). Never fails; a folder that cannot be listed is left alone.
    void prune(const std::unordered_set<Uuid>& keeping) const;

private:
    const std::string directory_;
};

} // namespace tavrelo
