#pragma once
// Why a file a store keeps (the history, a draft, a defaults domain) could not
// be saved: one list of causes for every store that writes files.

namespace tavrelo {

enum class FileFailureCause {
    folderNotCreated,   ///< the folder of the file could not be made
    notEncodable,       ///< text that is not UTF-8 or a number that is not finite
    notWritable,        ///< the folder or the file could not be written; the old file is untouched
    unreadableFileKept, ///< an unreadable file could not be moved aside, so it is not overwritten
    notReadable,        ///< the file could not be read (permission, I/O), so it is not overwritten
};

} // namespace tavrelo
