#include "ImageProcessing/ImageCodecCapabilities.h"

#include <gtest/gtest.h>

using namespace tavrelo;

namespace {

using Set = std::set<ImageFormat>;

TEST(ImageCodecCapabilities, MembershipIsExactIdentifierEquality) {
    const CodecIdentifierLists lists{
        std::vector<std::string>{"public.png", "public.jpeg", "org.webmproject.webp", "public.image"},
        std::vector<std::string>{"public.png", "public.jpeg", "public.heif", "PUBLIC.TIFF", "public.webp"}};
    const auto caps = ImageCodecCapabilities::fromIdentifierLists(lists);
    EXPECT_EQ(caps.decodable, (Set{ImageFormat::png, ImageFormat::jpeg, ImageFormat::webp}));
    EXPECT_EQ(caps.encodable, (Set{ImageFormat::png, ImageFormat::jpeg}))
        << "no alias, parent type or other spelling counts";
}

TEST(ImageCodecCapabilities, AnUnreadableListGivesAnEmptySetForThatSideOnly) {
    const CodecIdentifierLists lists{std::nullopt, std::vector<std::string>{"public.tiff"}};
    const auto caps = ImageCodecCapabilities::fromIdentifierLists(lists);
    EXPECT_TRUE(caps.decodable.empty());
    EXPECT_EQ(caps.encodable, Set{ImageFormat::tiff});
    EXPECT_EQ(ImageCodecCapabilities::fromIdentifierLists({}), (ImageCodecCapabilities{}));
}

// The codecs this build relies on must all be there: a missing one is a
// broken installation, and it should be loud here rather than a silently
// shorter format menu.
TEST(ImageCodecCapabilities, ThisMachineReadsAndWritesAllFiveAndTheProcessProbesOnce) {
    const auto& first = ImageCodecCapabilities::current();
    const auto& second = ImageCodecCapabilities::current();
    // One answer for the process: the second call is the first's record,
    // not a second round of trial encodes that happens to agree.
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, ImageCodecCapabilities::fromIdentifierLists(ImageCodecCapabilities::probeVips()));
    const Set all(kAllImageFormats.begin(), kAllImageFormats.end());
    EXPECT_EQ(first.decodable, all);
    EXPECT_EQ(first.encodable, all);
}

} // namespace
