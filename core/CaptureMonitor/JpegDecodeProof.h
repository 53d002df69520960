#pragma once
// The decode proof of a JPEG in the watched folder: every scan's entropy-coded
// data decoded with libjpeg, reading through the validator's descriptor.
//
// libvips can only fail a JPEG on any libjpeg warning or on none that matters:
// a scan cut short by an end marker ("premature end of data segment") is only
// a warning, and so is a harmless "extraneous bytes before marker" in a file
// that decodes completely. Here the warnings are told apart: those about
// metadata or bytes between segments let the proof pass, every warning about
// the image data fails it. The output is scaled by 1/8 while decoding, so the
// proof reads all the data at a fraction of the work and memory of a full
// decode.

#include <cstddef>

namespace tavrelo {

enum class JpegProof {
    /// Every row decoded, no warning about the image data.
    complete,
    /// Cut short, damaged, or not a JPEG libjpeg can read.
    incomplete,
    /// The decoder would need more than the memory budget (a progressive
    /// file keeps every coefficient of the image).
    overBudget,
};

/// Decodes the JPEG open at `descriptor` from its start (pread: the file
/// offset is left alone), with at most `memoryBudget` bytes for the
/// decoder's whole-image buffers.
JpegProof proveJpegDecodes(int descriptor, std::size_t memoryBudget);

} // namespace tavrelo
