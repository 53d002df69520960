#pragma once
// A defaults domain kept in one JSON file, $XDG_CONFIG_HOME/tavrelo/<domain>.json
// (~/.config when XDG_CONFIG_HOME is unset or not absolute).
//
// The file is one object: key -> {"t": type, "v": value} (see DefaultsValue),
// written compact with sorted keys, mode 0600, atomically. Writes are
// read-modify-write under an exclusive flock() on the folder, re-reading the
// file first when it changed, so two processes setting different keys keep
// both. synchronize() re-reads when the file's inode, size or modification time
// changed.
//
// A file that was read but does not decode (not JSON, not an object) is never
// destroyed: the domain starts empty and leaves the file untouched while it
// only reads; the next write first moves it aside as "<domain>.corrupt.json"
// (or "<domain>.corrupt-N.json", never replacing an earlier one) and fails
// instead of writing when that move fails. A file that cannot be read at all
// (no permission, an I/O error) is not known to be damaged: the domain starts
// empty, reads it again at every synchronize() and write, and refuses to write
// over it until it has been read. Single entries that do not decode are kept
// in the file as they are, unseen by value(), until their key is set or removed.

#include "Files/TemporaryFile.h"
#include "Preferences/DefaultsDomain.h"

#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <time.h>

namespace tavrelo {

class JsonFileDefaultsDomain final : public DefaultsDomain {
public:
    /// The file of a domain, or nothing when `domainName` is not a plain file
    /// name (empty, a dot name, containing "/" or NUL) or no home folder is known.
    static std::optional<std::string> filePathFor(std::string_view domainName);

    /// Loads the file at `filePath` (missing: an empty domain), after removing
    /// the leftovers of interrupted writes from its folder (see
    /// LeftoverTemporaryFiles.h). Its folder is created, mode 0700, on the first write.
    /// `calls`: the file calls its reads go through (CoreServices::fileCalls()
    /// in the program).
    explicit JsonFileDefaultsDomain(std::string filePath, const FileCalls& calls);

    const std::string& filePath() const { return path_; }

    std::optional<DefaultsValue> value(std::string_view key) const override;
    Dictionary allValues() const override;
    bool synchronize() override;
    std::optional<DefaultsWriteError> lastWriteError() const override;

protected:
    Expected<void, DefaultsWriteError> change(Changes changes) override;

private:
    /// What identifies one stored version of the file; nothing when it is missing.
    struct Stamp {
        dev_t device;
        ino_t inode;
        off_t size;
        timespec modified;
        bool operator==(const Stamp& o) const;
    };
    std::optional<Stamp> currentStamp() const;
    void load();
    Expected<void, DefaultsWriteError> writeLocked(const Dictionary& values);
    Expected<void, DefaultsWriteError> moveUnreadableAside();

    mutable std::mutex mutex_;
    std::string path_;
    const FileCalls calls_;
    Dictionary values_;
    Json undecodedEntries_ = Json::object(); ///< entries of the file that did not decode, written back as they are
    bool fileCorrupt_ = false;               ///< the file was read but does not decode as a domain
    std::optional<int> readError_;           ///< the errno that kept the file from being read
    std::optional<Stamp> stamp_;             ///< of the file as last read or written
    std::optional<DefaultsWriteError> lastError_;
};

} // namespace tavrelo
