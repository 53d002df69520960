/*
 * Checks the rewriting and reading of metadata segments in a JPEG without decoding it. Files are
 * strung together from a start marker, segments and a fake scan, so a whole output can be compared
 * byte for byte with the expected order. New metadata goes in behind the JFIF segment, old Exif,
 * XMP and IPTC go away, and other segments stay where they were.
 */
#include "ImageProcessing/JpegSegments.h"

#include <gtest/gtest.h>

using namespace tavrelo;
using namespace std::string_literals;

namespace {

// The length is big-endian and counts its own two bytes, so a payload may hold 65533 bytes at
// most.
std::string segment(unsigned char marker, const std::string& payload) {
    const std::size_t length = payload.size() + 2;
    return "\xFF"s + static_cast<char>(marker) + static_cast<char>(length >> 8) + static_cast<char>(length & 0xFF) +
           payload;
}

// The s suffix keeps zero bytes inside the literals; a plain C string would end at the first one.
const std::string kSoi = "\xFF\xD8"s;
const std::string kScan = "\xFF\xDA\x00\x02pixels\xFF\xD9"s;

TEST(JpegSegments, ReplacesExifXmpAndIptcAndKeepsEverythingElseInPlace) {
    const std::string jfif = segment(0xE0, "JFIF\0rest"s);
    const std::string oldExif = segment(0xE1, "Exif\0\0old"s);
    const std::string xmp = segment(0xE1, "http://ns.adobe.com/xap/1.0/\0<x/>"s);
    const std::string icc = segment(0xE2, "ICC_PROFILE\0data"s);
    const std::string oldIptc = segment(0xED, "Photoshop 3.0\0old"s);
    const std::string quant = segment(0xDB, "tables"s);
    const std::string file = kSoi + jfif + oldExif + icc + xmp + oldIptc + quant + kScan;

    const auto replaced = jpeg::withMetadataSegments(file, {"Exif\0\0new"s, "Photoshop 3.0\0new"s});
    ASSERT_TRUE(replaced);
    EXPECT_EQ(*replaced,
              kSoi + jfif + segment(0xE1, "Exif\0\0new"s) + segment(0xED, "Photoshop 3.0\0new"s) + icc + quant + kScan);
    const auto stripped = jpeg::withMetadataSegments(file, {});
    ASSERT_TRUE(stripped);
    EXPECT_EQ(*stripped, kSoi + jfif + icc + quant + kScan);

    const auto read = jpeg::readMetadataSegments(*replaced);
    EXPECT_EQ(read.exif, "Exif\0\0new"s);
    EXPECT_EQ(read.iptc, "Photoshop 3.0\0new"s);
    EXPECT_FALSE(jpeg::readMetadataSegments(*stripped).exif);
}

TEST(JpegSegments, RefusesBytesThatAreNotAWalkableJpeg) {
    // The fourth input claims 16 bytes where only a few follow; the last has no marker after the
    // start.
    for (const std::string& bad : {""s, "\x89PNG\r\n"s, kSoi, kSoi + "\xFF\xE1\x00\x10short"s, kSoi + "xx"s})
        EXPECT_FALSE(jpeg::withMetadataSegments(bad, {}).has_value()) << bad.size();
    const std::string tooLong(70000, 'x');
    const auto out = jpeg::withMetadataSegments(kSoi + kScan, {"Exif\0\0"s + tooLong, std::nullopt});
    ASSERT_TRUE(out);
    EXPECT_EQ(*out, kSoi + kScan) << "a segment JPEG cannot hold is left out, never cut";
}

} // namespace
