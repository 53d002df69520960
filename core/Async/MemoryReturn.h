#pragma once
// Giving freed heap memory back to the system. glibc keeps the pages of freed
// blocks in its arenas for reuse; after work that allocated large buffers (a
// decode, an export, the editor's images) a program that then sits idle for
// hours would hold them all that time. Trimming walks every arena and can
// take milliseconds on a large heap, so it runs on a thread of its own.

namespace tavrelo {

/// Trims the heap on a thread of its own; calls made while one trim waits to
/// run share it. Any thread, also one still running while the process exits.
void returnFreeMemorySoon();

/// How many trims have finished in this process so far.
unsigned long long freeMemoryReturns();

} // namespace tavrelo
