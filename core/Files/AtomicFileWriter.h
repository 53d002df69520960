#pragma once
// Puts a finished block of bytes into a folder under a name nobody else holds:
// never overwriting an existing file, never showing a half-written file under
// its final name. Converted images and exports that must not overwrite are
// written here.
//
// This is also the one home of two naming rules other writers share:
// - temporary files are ".tavrelo-" + UUID + ".tmp" beside their target (folder
//   listings skip them, as they skip every dot name);
// - the first free name is the file's own name, else stem + "-" + n before the
//   extension, n = 1 ... a writer's own maximum (9999 here, 999 for routed
//   screenshots);
// - a name made here fits the file system's 255 bytes: a stem that is too long
//   loses characters at its end, never part of a UTF-8 character.

#include "Files/TemporaryFile.h"
#include "Foundation/Expected.h"

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>

namespace tavrelo {

enum class AtomicWriteError {
    notWritable, ///< the bytes cannot be stored under any acceptable name
    cancelled,   ///< the caller's task was cancelled before the file got its name
};

struct AtomicFileWriter {
    /// Highest number writeNew() tries after the preferred name.
    static constexpr int maximumNumber = 9999;
    /// The bytes writeNew()'s numbering may add to a name: "-9999".
    static constexpr std::size_t numberingRoom = 5;
    /// The most bytes one file name may have (NAME_MAX on the file systems here).
    static constexpr std::size_t maximumNameBytes = 255;

    /// Writes `bytes` to a temporary file in the folder of `preferred` (mode 0666
    /// less the umask, as any file the user saves), fsyncs it, then renames it,
    /// without replacing anything, to the first free name of numberedName(name, 0 ...
    /// maximumNumber). Returns the path the bytes now lie under.
    ///
    /// `cancellation` is looked at once, after the write and before renaming; a
    /// default token (no stop source) means no check. Once renaming has begun it
    /// runs to its end. The folder is never created. Every failure removes the
    /// temporary file. Thread-safe; parallel writers aiming at one name end under
    /// different names.
    static Expected<std::string, AtomicWriteError> writeNew(std::string_view bytes, const std::string& preferred,
                                                            std::stop_token cancellation = {},
                                                            const FileCalls& calls = FileCalls::system());

    /// True when `fileName` begins with ".tavrelo-" and ends with ".tmp" (exact, case-sensitive).
    static bool isTemporaryName(std::string_view fileName);

    /// A new temporary name: ".tavrelo-" + random upper-case UUID + ".tmp".
    static std::string temporaryName();

    /// Candidate n of a file name: n = 0 the name itself; otherwise stem + "-" + n,
    /// then "." + extension when there is one (paths::splitExtension: a.tar.gz gives
    /// a.tar-1.gz, notes gives notes-1, .hidden gives .hidden-1, a. gives a.-1),
    /// the stem shortened as fittedName() does when the whole would not fit.
    static std::string numberedName(std::string_view fileName, int n);

    /// `stem` + `tail`, the stem cut back at a UTF-8 character boundary as far
    /// as needed for the whole to fit maximumNameBytes less `room` (bytes kept
    /// free for a number added later). A tail too long by itself gives the
    /// bare tail.
    static std::string fittedName(std::string_view stem, std::string_view tail, std::size_t room = 0);

    /// Renames the file at `from` into `folder` under the first name of
    /// numberedName(preferredName, 0 ... maximumNumber) that does not exist, with an
    /// exclusive rename (renameat2 RENAME_NOREPLACE, or link + unlink where the file
    /// system lacks it): an existing file is never replaced; a name taken in the
    /// meantime just moves on to the next number. Returns the new path, or the
    /// errno that stopped it (EEXIST when every name is taken). `from` is left in
    /// place on failure; removing it is the caller's business.
    static Expected<std::string, int> moveToFreeName(const std::string& from, const std::string& folder,
                                                     std::string_view preferredName, int maximumNumber,
                                                     const FileCalls& calls = FileCalls::system());
};

} // namespace tavrelo
