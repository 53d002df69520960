/*
 * Counts the frames or pages of an image file by walking its container structure, without decoding
 * pixels. The loader name selects the walker: WebP chunks and TIFF directories are reached by
 * jumping between offsets, while a GIF is read in sequence because its blocks have no overall
 * length. Each walker stops once the count passes the limit, so a result of limit + 1 means "more
 * than the limit". Damaged or truncated data ends the walk with what was counted so far. Reads use
 * pread, which leaves the descriptor's own position unchanged.
 */
#include "ImageProcessing/ImageFrames.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

#include <unistd.h>

namespace tavrelo::ImageFrames {

namespace {

/// Exactly `count` bytes at `offset`, or nothing.
bool readAt(int fd, std::uint64_t offset, void* out, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (count > 0) {
        // pread may deliver fewer bytes than asked, hence the loop. End of file and errors both
        // count as failure, and out may then be partly filled.
        const ssize_t got = ::pread(fd, bytes, count, static_cast<off_t>(offset));
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<std::uint64_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// The first byte is the lowest: 2C 01 gives 0x012C, or 300.
std::uint64_t little(const unsigned char* p, int n) {
    std::uint64_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

std::uint64_t big(const unsigned char* p, int n) {
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

/// RIFF chunks after "RIFF" size "WEBP": each is a fourcc, a little-endian
/// size and its data, padded to an even length.
std::int64_t webpFrames(int fd, std::int64_t limit) {
    std::int64_t frames = 0;
    std::uint64_t offset = 12;
    unsigned char head[8];
    while (frames <= limit && readAt(fd, offset, head, sizeof head)) {
        if (std::memcmp(head, "ANMF", 4) == 0) ++frames;
        const std::uint64_t size = little(head + 4, 4);
        // The size excludes the 8-byte head and the padding: a chunk of size 5 moves the offset by
        // 8 + 5 + 1 = 14.
        offset += 8 + size + (size & 1);
    }
    // A still image has no ANMF chunk but is one frame. An unreadable file gives 1 here as well,
    // unlike the GIF and TIFF walkers, which give 0.
    return std::max<std::int64_t>(frames, 1);
}

/// A GIF read front to back in blocks of a few kilobytes.
class GifReader {
public:
    explicit GifReader(int fd) : fd_(fd) {}

    std::optional<unsigned char> next() {
        if (pos_ == end_ && !fill()) return std::nullopt;
        return buffer_[pos_++];
    }

    bool skip(std::uint64_t count) {
        // A skip may span several blocks; each pass uses up what is buffered before fill replaces
        // it.
        while (count > 0) {
            if (pos_ == end_ && !fill()) return false;
            const std::size_t step = static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - pos_));
            pos_ += step;
            count -= step;
        }
        return true;
    }

    /// Data sub-blocks up to and including the empty one that ends them.
    bool skipSubBlocks() {
        while (true) {
            const auto size = next();
            if (!size) return false;
            if (*size == 0) return true;
            if (!skip(*size)) return false;
        }
    }

private:
    // Call this only when the buffer is used up, since it overwrites the contents. On failure the
    // positions stay equal, so the reader still counts as empty.
    bool fill() {
        const ssize_t got = ::pread(fd_, buffer_.data(), buffer_.size(), static_cast<off_t>(fileOffset_));
        if (got <= 0) return false;
        fileOffset_ += static_cast<std::uint64_t>(got);
        pos_ = 0;
        end_ = static_cast<std::size_t>(got);
        return true;
    }

    int fd_;
    std::array<unsigned char, 16384> buffer_{};
    std::size_t pos_ = 0, end_ = 0;
    std::uint64_t fileOffset_ = 0;
};

std::int64_t gifFrames(int fd, std::int64_t limit) {
    GifReader in(fd);
    // Signature (6 bytes), width and height (2 each); the signature is not checked. The two bytes
    // after the flags are the background index and aspect ratio.
    if (!in.skip(10)) return 0;
    const auto screenFlags = in.next();
    if (!screenFlags || !in.skip(2)) return 0;
    // The top bit announces a global colour table of 3 · 2^(n+1) bytes, n being the low three
    // bits: n = 7 gives 3 << 8 = 768.
    if ((*screenFlags & 0x80) != 0 && !in.skip(3u << ((*screenFlags & 0x07) + 1))) return 0;
    std::int64_t frames = 0;
    while (frames <= limit) {
        const auto introducer = in.next();
        if (!introducer) break;
        if (*introducer == 0x2C) { // image descriptor
            // Counted before its data is read, so a frame cut off by the end of the file still
            // counts.
            ++frames;
            if (!in.skip(8)) break;
            const auto flags = in.next();
            if (!flags) break;
            if ((*flags & 0x80) != 0 && !in.skip(3u << ((*flags & 0x07) + 1))) break;
            if (!in.skip(1) || !in.skipSubBlocks()) break; // LZW code size, data
        } else if (*introducer == 0x21) {                  // extension: label, sub-blocks
            if (!in.skip(1) || !in.skipSubBlocks()) break;
        } else {
            break; // the trailer, or bytes that are no GIF block
        }
    }
    return frames;
}

/// The chain of image file directories, classic TIFF or BigTIFF, in either byte order.
std::int64_t tiffPages(int fd, std::int64_t limit) {
    unsigned char head[16];
    if (!readAt(fd, 0, head, 8)) return 0;
    const bool le = head[0] == 'I';
    const auto value = [le](const unsigned char* p, int n) { return le ? little(p, n) : big(p, n); };
    const bool bigTiff = value(head + 2, 2) == 43;
    // Both variants share the layout of entry count, entries, next offset, and differ only in
    // these widths.
    const int countBytes = bigTiff ? 8 : 2, entryBytes = bigTiff ? 20 : 12, offsetBytes = bigTiff ? 8 : 4;
    std::uint64_t offset = 0;
    if (bigTiff) {
        if (!readAt(fd, 8, head + 8, 8)) return 0;
        offset = value(head + 8, 8);
    } else {
        offset = value(head + 4, 4);
    }
    std::int64_t pages = 0;
    unsigned char field[8];
    // Offset 0 ends the chain. A chain that points back to itself ends through the page limit.
    while (offset != 0 && pages <= limit && readAt(fd, offset, field, static_cast<std::size_t>(countBytes))) {
        ++pages;
        const std::uint64_t entries = value(field, countBytes);
        const std::uint64_t next =
            offset + static_cast<std::uint64_t>(countBytes) + entries * static_cast<std::uint64_t>(entryBytes);
        // A sum below offset has wrapped around. Otherwise, a classic directory at 8 with 10
        // entries has its next offset at 8 + 2 + 120 = 130.
        if (next < offset || !readAt(fd, next, field, static_cast<std::size_t>(offsetBytes))) break;
        offset = value(field, offsetBytes);
    }
    return pages;
}

} // namespace

std::int64_t countUpTo(int descriptor, std::string_view loader, std::int64_t limit) {
    if (loader == "webpload") return webpFrames(descriptor, limit);
    if (loader == "gifload") return gifFrames(descriptor, limit);
    if (loader == "tiffload") return tiffPages(descriptor, limit);
    // Files of other loaders count as one image without being read.
    return 1;
}

} // namespace tavrelo::ImageFrames
