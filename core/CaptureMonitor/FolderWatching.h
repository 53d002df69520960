#pragma once
// The source of change notices for one folder. The intake service opens one
// notice stream per run and treats every notice as a prompt to list the folder
// again.

#include "Async/AsyncChannel.h"
#include "CaptureMonitor/FolderWatchEvent.h"

#include <string>

namespace tavrelo {

class FolderWatching {
public:
    using Notices = AsyncChannel<FolderWatchEvent>::Receiver;

    virtual ~FolderWatching() = default;

    /// The notice stream for `folder`, already started (or already ended after
    /// one rootInvalidated when watching could not begin) when it is returned.
    /// It keeps the 64 newest notices the consumer has not taken yet and stays
    /// open while watching goes on; the consumer ends it by dropping it (or by
    /// a stop on the token it waits with). Callable from any thread.
    virtual Notices events(const std::string& folder) = 0;
};

} // namespace tavrelo
