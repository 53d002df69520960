#pragma once
// Which of the five formats this machine's libvips can read and write.
//
// The codec libraries behind libvips differ from build to build (libheif may
// come without an HEVC encoder), so the process asks once: a format is readable
// when its loader exists, writable when its saver exists and a trial encode of
// a tiny image to memory succeeds. The answers become lists of type
// identifiers, and a format counts only when its own identifier is in a list
// (exact text; no parent or alias type counts).

#include "ImageProcessing/ImageFormat.h"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tavrelo {

/// The identifier lists one probe produced; an absent list stands for an
/// answer that could not be read, which gives an empty set for that side.
struct CodecIdentifierLists {
    std::optional<std::vector<std::string>> readable;
    std::optional<std::vector<std::string>> writable;
};

struct ImageCodecCapabilities {
    std::set<ImageFormat> decodable;
    std::set<ImageFormat> encodable;

    friend bool operator==(const ImageCodecCapabilities&, const ImageCodecCapabilities&) = default;

    /// The probe of libvips, made at the first call and kept for the
    /// process; never fails (an unusable libvips gives empty sets).
    static const ImageCodecCapabilities& current();
    /// The membership rule over given lists.
    static ImageCodecCapabilities fromIdentifierLists(const CodecIdentifierLists& lists);
    /// What libvips reports now, as identifier lists.
    static CodecIdentifierLists probeVips();
};

} // namespace tavrelo
