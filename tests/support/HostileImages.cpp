/*
 * Builds small image files byte by byte whose headers declare a chosen canvas size or number of
 * frames. The GIF and WebP builders store a single pixel per frame whatever the canvas, so a huge
 * declared size costs no bytes, while the TIFF builder writes every pixel. All share the
 * little-endian writers, and framesInEachFormat() gathers one file of each animated or paged kind.
 */
#include "support/HostileImages.h"

#include <webp/encode.h>

#include <stdexcept>

namespace tavrelo::test {

namespace {

void putLE16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}

void putLE24(std::string& out, std::uint32_t v) {
    putLE16(out, v & 0xFFFF);
    out.push_back(static_cast<char>((v >> 16) & 0xFF));
}

void putLE32(std::string& out, std::uint32_t v) {
    putLE16(out, v & 0xFFFF);
    putLE16(out, v >> 16);
}

/// One frame: an image descriptor at (0, 0) of w × h and the LZW codes
/// "clear, colour 0, end" (3 bits each, minimum code size 2).
void putGifFrame(std::string& out, std::uint16_t w, std::uint16_t h) {
    out += ',';
    putLE16(out, 0);
    putLE16(out, 0);
    putLE16(out, w);
    putLE16(out, h);
    // The explicit length keeps the embedded zero bytes; a plain literal would end at the first of
    // them. The same holds for the other byte strings here.
    out += std::string("\x00\x02\x02\x44\x01\x00", 6);
}

// The size field counts the data without the padding byte that keeps chunks at even lengths. Five
// bytes of data give a size of 5 and 14 bytes in all: 4 + 4 + 5 + 1.
std::string riffChunk(const char* type, const std::string& data) {
    std::string out(type, 4);
    putLE32(out, static_cast<std::uint32_t>(data.size()));
    out += data;
    if (data.size() % 2 != 0) out.push_back('\0');
    return out;
}

struct TiffEntry {
    std::uint16_t tag;
    std::uint16_t type; // 3 SHORT, 4 LONG
    std::uint32_t value;
};

} // namespace

// The result is 29 bytes long for any width and height, since the frame claims the full size but
// holds one pixel's code.
std::string gifDeclaring(std::uint16_t width, std::uint16_t height) {
    std::string out = "GIF89a";
    putLE16(out, width);
    putLE16(out, height);
    out += std::string("\x00\x00\x00", 3); // no colour table
    putGifFrame(out, width, height);
    out += ';';
    return out;
}

std::string animatedGif(int frames, std::uint16_t width, std::uint16_t height) {
    std::string out = "GIF89a";
    putLE16(out, width);
    putLE16(out, height);
    out += std::string("\x80\x00\x00", 3);                                 // a global table of two colours
    out += std::string("\x00\x00\x00\xFF\xFF\xFF", 6);                     // black, white
    out += std::string("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19); // loop for ever
    // Each frame adds 23 bytes, 8 of control block and 15 of image, so the file grows with the
    // count and not with the canvas.
    for (int i = 0; i < frames; ++i) {
        out += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 100 ms
        putGifFrame(out, 1, 1);
    }
    out += ';';
    return out;
}

std::string animatedWebP(int frames, int width, int height) {
    const std::uint8_t pixel[4] = {200, 30, 30, 255};
    std::uint8_t* encoded = nullptr;
    const std::size_t size = WebPEncodeLosslessRGBA(pixel, 1, 1, 4, &encoded);
    // A shorter result cannot hold the 12-byte file header and an 8-byte chunk header, and a size
    // below 12 would make the subtraction below wrap.
    if (size < 20) throw std::runtime_error("libwebp could not encode one pixel");
    // The file is "RIFF" size "WEBP" and one VP8L chunk: keep the chunk.
    const std::string bitstream(reinterpret_cast<const char*>(encoded) + 12, size - 12);
    WebPFree(encoded);

    std::string vp8x;
    vp8x.push_back('\x12'); // animation and alpha
    vp8x += std::string(3, '\0');
    // The format stores each side minus one, so 4000 is written as 3999. Both sides must be at
    // least 1: a 0 would wrap and declare 16777216.
    putLE24(vp8x, static_cast<std::uint32_t>(width - 1));
    putLE24(vp8x, static_cast<std::uint32_t>(height - 1));
    std::string anim;
    putLE32(anim, 0xFFFFFFFF); // background
    putLE16(anim, 0);          // loop for ever
    std::string frame;
    putLE24(frame, 0);
    putLE24(frame, 0);
    putLE24(frame, 0); // 1 × 1
    putLE24(frame, 0);
    putLE24(frame, 100); // ms
    frame.push_back('\0');
    frame += bitstream;
    const std::string anmf = riffChunk("ANMF", frame);

    std::string body = "WEBP" + riffChunk("VP8X", vp8x) + riffChunk("ANIM", anim);
    // The pixel is encoded once and the same chunk is repeated, so many frames cost only the
    // copying.
    body.reserve(body.size() + anmf.size() * static_cast<std::size_t>(frames));
    for (int i = 0; i < frames; ++i) body += anmf;
    std::string out = "RIFF";
    // The RIFF size leaves out its own 8 bytes of tag and size but counts "WEBP".
    putLE32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

std::string multiPageTiff(int pages, std::uint16_t width, std::uint16_t height) {
    constexpr std::uint32_t kEntries = 10;
    const std::uint32_t pixels = std::uint32_t{width} * height;
    // A 3 × 3 page has 9 pixels and one padding byte: 2 + 120 + 4 + 10 = 136. The first page then
    // starts at 8, its pixels at 134, and the second page at 144. Offsets are 32 bits wide, so the
    // whole file must stay below 4 GiB.
    const std::uint32_t pageBytes = 2 + kEntries * 12 + 4 + pixels + (pixels & 1); // directory, then the pixels
    std::string out("II*\0", 4);
    putLE32(out, 8);
    for (int p = 0; p < pages; ++p) {
        const std::uint32_t start = 8 + static_cast<std::uint32_t>(p) * pageBytes;
        // TIFF requires the entries in ascending tag order, so a new one must go in its place and
        // kEntries must grow with it.
        const TiffEntry entries[kEntries] = {
            {254, 4, 2},                             // a page of a multi-page file
            {256, 3, width},                         //
            {257, 3, height},                        //
            {258, 3, 8},                             // bits per sample
            {259, 3, 1},                             // no compression
            {262, 3, 1},                             // black is zero
            {273, 4, start + 2 + kEntries * 12 + 4}, // strip offset
            {277, 3, 1},                             // samples per pixel
            {278, 3, height},                        // rows per strip
            {279, 4, pixels},                        // strip byte count
        };
        putLE16(out, kEntries);
        for (const TiffEntry& e : entries) {
            putLE16(out, e.tag);
            putLE16(out, e.type);
            putLE32(out, 1);
            // Little-endian order puts a SHORT in the first two bytes of the four-byte field,
            // where readers look for it, so both types can be written alike.
            putLE32(out, e.value);
        }
        // Links to the next page's directory; 0 ends the chain at the last page.
        putLE32(out, p + 1 < pages ? start + pageBytes : 0);
        out += std::string(pixels + (pixels & 1), '\x80');
    }
    return out;
}

std::vector<NamedFile> framesInEachFormat(int frames, std::uint16_t width, std::uint16_t height) {
    const std::string stem = std::to_string(frames);
    return {{stem + ".webp", animatedWebP(frames, width, height)},
            {stem + ".gif", animatedGif(frames, width, height)},
            {stem + ".tif", multiPageTiff(frames, width, height)}};
}

} // namespace tavrelo::test
