/*
 * Checks how IPTC records are taken out of a metadata block and wrapped into one. Sample blocks
 * are put together byte by byte, so a test decides each length, pad byte and order of resources.
 * Reading takes bare records or a Photoshop block and yields nothing for other input; wrapping is
 * compared with the fixture's block and then read back.
 */
#include "ImageProcessing/IptcBlocks.h"

#include "support/ImageFixtures.h"

#include <gtest/gtest.h>

using namespace tavrelo;

namespace {

// One caption record: tag marker, record 2, dataset 120, length, text.
std::string captionRecord(const std::string& text) {
    // The explicit size of 4 keeps the zero byte, which is the high half of the two-byte length.
    // One byte follows for the low half, so text must stay under 256 bytes: 15 characters give 00
    // 0F.
    return std::string("\x1C\x02\x78\x00", 4) + static_cast<char>(text.size()) + text;
}

// The name, counted with its length byte, and the data are each padded to an even size: "res"
// takes 4 bytes, an empty name 2. The size field leaves the pad out, so 15 data bytes are declared
// as 15 and take 16.
std::string resource(std::uint16_t id, const std::string& name, const std::string& data) {
    std::string out = "8BIM";
    out += static_cast<char>(id >> 8);
    out += static_cast<char>(id & 0xFF);
    out += static_cast<char>(name.size());
    out += name;
    if ((name.size() + 1) % 2) out += '\0';
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((data.size() >> shift) & 0xFF);
    out += data;
    if (data.size() % 2) out += '\0';
    return out;
}

const std::string kPhotoshop("Photoshop 3.0\0", 14);

TEST(IptcBlocks, RecordsFromEitherFormTable) {
    const std::string records = captionRecord("harbour at dusk");
    struct Case {
        const char* name;
        std::string block;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"bare records", records, records},
        {"photoshop block", test::iptcBlock("harbour at dusk"), records},
        {"after other resources, named and odd-sized",
         kPhotoshop + resource(0x03ED, "res", std::string(15, 'r')) + resource(0x040C, "", "old thumbnail") +
             resource(0x0404, "x", records),
         records},
        {"no IPTC resource", kPhotoshop + resource(0x03ED, "", std::string(16, 'r')), std::nullopt},
        {"a resource claiming more than there is", kPhotoshop + resource(0x0404, "", records).substr(0, 20),
         std::nullopt},
        {"not a resource", kPhotoshop + "XXXX" + std::string(10, '\0'), std::nullopt},
        {"neither form", "Exif\0\0MM", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(iptc::records(c.block), c.expected) << c.name;
}

TEST(IptcBlocks, PhotoshopBlockIsTheStandardAppThirteenPayloadAndRoundTrips) {
    // The captions give 20 and 9 bytes of records, so both the unpadded and the padded block are
    // covered.
    for (const std::string caption : {"harbour at dusk", "odd!"}) {
        const std::string records = captionRecord(caption);
        EXPECT_EQ(iptc::photoshopBlock(records), test::iptcBlock(caption)) << caption;
        EXPECT_EQ(iptc::records(iptc::photoshopBlock(records)), records) << caption;
    }
}

} // namespace
