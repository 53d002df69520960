/*
 * Builds small image files and metadata blocks for tests, some through lcms2, libexif, Qt and
 * libvips, others byte by byte. PNG pieces pass through chunk(), which frames data with length and
 * checksum, so the text helpers can splice finished chunks into an existing file. An EXIF block
 * starts in newExifData(), is filled through pointers to entries the block owns, and ends in
 * savedExif(), after which those pointers are dead. Numbers written by hand are big-endian except
 * in the TIFF.
 */
#include "support/ImageFixtures.h"

#include "support/TempDir.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include <lcms2.h>
#include <libexif/exif-data.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace tavrelo::test {

using vips::VImage;

namespace {

// Takes ownership of `profile` and closes it. lcms2 is called twice: without a buffer it only
// reports the size needed, then it fills a string of that size.
std::string saveProfile(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::string bytes(size, '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : bytes) {
        crc ^= c;
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void putBE32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xFF));
}

// `type` must be four letters. The length counts the data alone while the checksum covers type and
// data: an empty IEND takes 12 bytes and states length 0.
std::string chunk(const std::string& type, const std::string& data) {
    std::string out;
    putBE32(out, static_cast<std::uint32_t>(data.size()));
    out += type + data;
    putBE32(out, crc32(type + data));
    return out;
}

// The entry must join its directory before it is initialised, because libexif finds the byte order
// through the parent. The directory then holds its own reference, so the returned pointer is
// borrowed and lives as long as `data` keeps the entry.
ExifEntry* addEntry(ExifData* data, ExifIfd ifd, ExifTag tag) {
    ExifEntry* e = exif_entry_new();
    exif_content_add_entry(data->ifd[ifd], e);
    exif_entry_initialize(e, tag);
    exif_entry_unref(e);
    return e;
}

/// An entry of the given format whose bytes the caller fills in.
ExifEntry* addRawEntry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned long components) {
    ExifEntry* e = exif_entry_new();
    e->tag = tag;
    e->format = format;
    e->components = components;
    e->size = exif_format_get_size(format) * components;
    // From calloc because libexif frees it together with the entry; three rationals, for example,
    // take 3 × 8 = 24 zeroed bytes.
    e->data = static_cast<unsigned char*>(std::calloc(1, e->size));
    exif_content_add_entry(data->ifd[ifd], e);
    exif_entry_unref(e);
    return e;
}

/// Big-endian, and written as given (libexif would add the entries it thinks required).
ExifData* newExifData() {
    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_MOTOROLA);
    exif_data_unset_option(data, EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    return data;
}

/// The block's bytes, "Exif\0\0" first; releases `data`.
std::string savedExif(ExifData* data) {
    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data, &bytes, &size);
    std::string out(reinterpret_cast<char*>(bytes), size);
    std::free(bytes);
    exif_data_unref(data);
    return out;
}

} // namespace

std::string srgbProfile() {
    return saveProfile(cmsCreate_sRGBProfile());
}

std::string displayP3Profile() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.680, 0.320, 1.0}, {0.265, 0.690, 1.0}, {0.150, 0.060, 1.0}};
    // Gamma, a, b, c and d of lcms2's type 4 curve: (a·x + b)^gamma from d upwards, c·x below. An
    // input of 0.02 is under 0.04045, so it gives 0.02 / 12.92, about 0.00155.
    const cmsFloat64Number params[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, params);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return saveProfile(profile);
}

std::string plainPngBytes(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string pngDeclaring(const std::string& path, std::uint32_t width, std::uint32_t height) {
    std::string ihdr;
    putBE32(ihdr, width);
    putBE32(ihdr, height);
    ihdr += std::string("\x08\x02\x00\x00\x00", 5); // 8-bit RGB, no interlace
    // A valid zlib stream of a few zero bytes: rows far too short for the size.
    const std::string idat("\x78\x9c\x63\x00\x00\x00\x01\x00\x01", 9);
    const std::string bytes =
        std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", idat) + chunk("IEND", "");
    // The temporary stream closes at the end of this statement, so the file is flushed before the
    // path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

std::string pngWithTextChunk(const std::string& png, const std::string& keyword, const std::string& text) {
    // The signature (8 bytes) and the IHDR chunk (25) come first; text may follow.
    constexpr std::size_t afterHeader = 8 + 25;
    // The 25 bytes are length 4, type 4, data 13 and checksum 4. `png` must hold at least these 33
    // bytes, or substr throws std::out_of_range. The zero byte ends the keyword.
    return png.substr(0, afterHeader) + chunk("tEXt", keyword + '\0' + text) + png.substr(afterHeader);
}

std::string pngWithCompressedText(const std::string& png, int chunks, std::size_t inflatedBytes) {
    // qCompress gives the stream's length (4 bytes) and then the zlib stream
    // a zTXt chunk holds; one letter repeated shrinks about a thousandfold.
    const QByteArray zlib = qCompress(QByteArray(static_cast<qsizetype>(inflatedBytes), 'A'), 9).mid(4);
    // The explicit 9 keeps both zero bytes: one ends the keyword, the other names zlib as the
    // compression method. The text is compressed once and the finished chunk repeated, so more
    // chunks cost only copying.
    const std::string text = chunk("zTXt", std::string("Comment\0\0", 9) + std::string(zlib.constData(), zlib.size()));
    std::string chunksBytes;
    for (int i = 0; i < chunks; ++i) chunksBytes += text;
    constexpr std::size_t afterHeader = 8 + 25;
    return png.substr(0, afterHeader) + chunksBytes + png.substr(afterHeader);
}

std::string exifBlock(int orientation, int pixelWidth, int pixelHeight) {
    ExifData* data = newExifData();
    // The setters write raw bytes in place, so each must be given the block's own byte order.
    const ExifByteOrder order = exif_data_get_byte_order(data);
    exif_set_short(addEntry(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION)->data, order, static_cast<ExifShort>(orientation));
    ExifEntry* make = addRawEntry(data, EXIF_IFD_0, EXIF_TAG_MAKE, EXIF_FORMAT_ASCII, 8);
    std::memcpy(make->data, "Tavrelo", 8);
    exif_set_long(addRawEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_X_DIMENSION, EXIF_FORMAT_LONG, 1)->data, order,
                  static_cast<ExifLong>(pixelWidth));
    exif_set_long(addRawEntry(data, EXIF_IFD_EXIF, EXIF_TAG_PIXEL_Y_DIMENSION, EXIF_FORMAT_LONG, 1)->data, order,
                  static_cast<ExifLong>(pixelHeight));
    ExifEntry* ref =
        addRawEntry(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF), EXIF_FORMAT_ASCII, 2);
    std::memcpy(ref->data, "N", 2);
    ExifEntry* lat =
        addRawEntry(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3);
    const std::array<ExifRational, 3> dms{{{48, 1}, {8, 1}, {0, 1}}};
    // A rational takes 8 bytes, so degrees, minutes and seconds start at offsets 0, 8 and 16: 48°
    // 8′ 0″.
    for (int i = 0; i < 3; ++i) exif_set_rational(lat->data + 8 * i, order, dms[i]);
    return savedExif(data);
}

std::string exifResolution(int unit) {
    ExifData* data = newExifData();
    const ExifByteOrder order = exif_data_get_byte_order(data);
    for (ExifTag tag : {EXIF_TAG_X_RESOLUTION, EXIF_TAG_Y_RESOLUTION})
        exif_set_rational(addRawEntry(data, EXIF_IFD_0, tag, EXIF_FORMAT_RATIONAL, 1)->data, order, {72, 1});
    exif_set_short(addRawEntry(data, EXIF_IFD_0, EXIF_TAG_RESOLUTION_UNIT, EXIF_FORMAT_SHORT, 1)->data, order,
                   static_cast<ExifShort>(unit));
    return savedExif(data);
}

std::string iptcBlock(const std::string& caption) {
    std::string iptc = std::string("\x1C\x02\x78", 3);
    // Two length bytes, high one first: a caption of 300 bytes gives 01 2C. It must stay below
    // 32,768 bytes, as IPTC reserves the top bit for extended lengths.
    iptc.push_back(static_cast<char>(caption.size() >> 8));
    iptc.push_back(static_cast<char>(caption.size() & 0xFF));
    iptc += caption;
    std::string out("Photoshop 3.0\0"
                    "8BIM\x04\x04\0\0",
                    22);
    // The stored size leaves out the padding byte: the caption "ab" makes 5 + 2 = 7 bytes, so the
    // size says 7 although eight bytes follow.
    putBE32(out, static_cast<std::uint32_t>(iptc.size()));
    out += iptc;
    if (iptc.size() % 2) out.push_back('\0');
    return out;
}

std::string tiffWithIptc(const std::string& path, const std::string& iptcRecords) {
    // Little-endian: header, one directory, then the values that do not fit in an entry.
    auto put = [](std::string& out, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4, kUndefined = 7;
    // Offsets from the start of the file, which the writes below must match in order: 8 + 2 + 10 ×
    // 12 + 4 = 134 for the bit depths, 140 for the pixels, 152 for the IPTC records. Adding an
    // entry means raising kEntries, which moves all three.
    constexpr std::uint32_t kEntries = 10, kDirectory = 8, kValues = kDirectory + 2 + kEntries * 12 + 4;
    constexpr std::uint32_t kBits = kValues, kPixels = kBits + 6, kIptc = kPixels + 12;
    // TIFF wants entries in ascending tag order. Values of up to four bytes sit in the entry
    // itself and larger ones are given by offset, so `iptcRecords` must be longer than four bytes.
    const std::array<Entry, kEntries> entries{{
        {256, kShort, 1, 2},                                                        // width
        {257, kShort, 1, 2},                                                        // height
        {258, kShort, 3, kBits},                                                    // bits per sample
        {259, kShort, 1, 1},                                                        // no compression
        {262, kShort, 1, 2},                                                        // RGB
        {273, kLong, 1, kPixels},                                                   // strip offset
        {277, kShort, 1, 3},                                                        // samples per pixel
        {278, kShort, 1, 2},                                                        // rows per strip
        {279, kLong, 1, 12},                                                        // strip byte count
        {33723, kUndefined, static_cast<std::uint32_t>(iptcRecords.size()), kIptc}, // IPTC
    }};
    std::string out("II*\0", 4);
    put(out, kDirectory, 4);
    put(out, kEntries, 2);
    for (const auto& e : entries) {
        put(out, e.tag, 2);
        put(out, e.type, 2);
        put(out, e.count, 4);
        // A short written as four little-endian bytes lands in the first two, where readers look
        // for it.
        put(out, e.value, 4);
    }
    put(out, 0, 4); // no next directory
    for (int i = 0; i < 3; ++i) put(out, 8, 2);
    out += std::string(12, '\x80');
    out += iptcRecords;
    std::ofstream(path, std::ios::binary) << out;
    return path;
}

// The black image lends its size, and the length of `pixel` sets the bands. The final copy only
// changes the interpretation tag; it converts no colours.
VImage solid(int width, int height, const std::vector<double>& pixel) {
    return VImage::black(width, height, VImage::option()->set("bands", static_cast<int>(pixel.size())))
        .new_from_image(pixel)
        .cast(VIPS_FORMAT_UCHAR)
        .copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

std::vector<double> pixelAt(const VImage& image, int x, int y) {
    return image.getpoint(x, y);
}

} // namespace tavrelo::test
