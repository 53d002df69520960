/*
 * Drives the image engine with small pictures and hand-made headers written to a temporary
 * directory, then reads the results back with libvips, libexif or a PNG chunk walker. The tests of
 * target sizes and format lists run without the fixture; the others use it, because libvips has to
 * be up before a picture is made or the shared engine is built. Calls to encode hand back bytes,
 * while convert also picks a free name and writes the file, so it is used where files on disk
 * matter. A result holds a value or an error, which is why tests assert on it before they read the
 * output.
 */
#include "ImageProcessing/NativeImageEngine.h"

#include "ImageProcessing/ImageFrames.h"
#include "ImageProcessing/JpegSegments.h"
#include "ImageProcessing/VipsEncoding.h"
#include "ImageProcessing/VipsRuntime.h"

#include "support/HostileImages.h"
#include "support/ImageFixtures.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <libexif/exif-data.h>

#include <algorithm>
#include <filesystem>

using namespace tavrelo;
using vips::VImage;

namespace {

// Strip and no resizing are the defaults, and a test that wants enlarging sets allowUpscaling
// itself. The background is opaque blue, so a flattened pixel can't be mistaken for the white or
// black that a decoder or encoder might fill in.
ConversionOptions options(ImageFormat format, ResizeMode resize = ResizeMode::none(),
                          MetadataPolicy metadata = MetadataPolicy::strip) {
    return {format, 0.85, false, resize, false, metadata, RGBAColor{0, 0, 1, 1}, ""};
}

/// A 2 × 2 24-bit BMP, header and rows (each padded to 4 bytes) byte by byte.
std::string bmp2x2() {
    std::string out = "BM";
    // BMP fields are little-endian: the lowest byte is written first.
    auto le32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    // The pixels start at 54, after a 14-byte file header and a 40-byte info header. They take 16
    // bytes, two rows of 8.
    le32(54 + 16), le32(0), le32(54);                  // file size, reserved, pixel offset
    // Planes and bits per pixel are two 16-bit fields written as one word: 1 in the low half and
    // 24 in the high half come out as 01 00 18 00.
    le32(40), le32(2), le32(2), le32(1 | (24u << 16)); // header size, width, height, planes and bits
    le32(0), le32(16), le32(2835), le32(2835), le32(0), le32(0);
    // Two pixels of 3 bytes make 6, and two zero bytes fill the row up to a multiple of 4. The
    // explicit size of 8 keeps those zeros in the string.
    for (int row = 0; row < 2; ++row) out += std::string("\x10\x20\x30\x10\x20\x30\0\0", 8);
    return out;
}

// Fixture for the tests that touch real images. GoogleTest makes a new object for each test, so
// each gets a directory of its own, while the engine is shared between them.
class NativeImageEngineTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on to call libvips
    // when it could not start.
    void SetUp() override { ASSERT_TRUE(VipsRuntime::ensureInitialized()); }
    static const NativeImageEngine& engine() {
        // Built on the first call and not at program start, so SetUp has already initialised
        // libvips by the time the capabilities are asked for.
        static const NativeImageEngine e(ImageCodecCapabilities::current());
        return e;
    }
    test::TempDir dir;
};

TEST(NativeImageEngineTargetSize, Table) {
    struct Case {
        Size source;
        ResizeMode resize;
        bool upscale;
        Size target;
    };
    // Sides are rounded to the nearest pixel and never fall below 1: 10 x 5 at width 5 gives 2.5,
    // so 3, and 3 x 1 at width 1 gives 0.33, so 1. Zero or negative bounds end at 1 x 1 as well. A
    // fit takes the smaller of the two scales: 4000 x 3000 into 2000 x 300 has 0.5 and 0.1, so 400
    // x 300. Without upscaling, a bound larger than the source leaves the size alone.
    const std::vector<Case> cases = {
        {{10, 5}, ResizeMode::maxWidth(5), false, {5, 3}},
        {{3, 1}, ResizeMode::maxWidth(1), false, {1, 1}},
        {{40, 30}, ResizeMode::fit(0, 0), false, {1, 1}},
        {{800, 600}, ResizeMode::maxWidth(1000), false, {800, 600}},
        {{800, 600}, ResizeMode::maxWidth(1000), true, {1000, 750}},
        {{3000, 4000}, ResizeMode::maxWidth(1000), false, {1000, 1333}},
        {{4000, 3000}, ResizeMode::maxHeight(-5), false, {1, 1}},
        {{4000, 3000}, ResizeMode::fit(1000, 1000), false, {1000, 750}},
        {{4000, 3000}, ResizeMode::fit(2000, 300), false, {400, 300}},
        {{4000, 3000}, ResizeMode::none(), true, {4000, 3000}},
    };
    for (const auto& c : cases) {
        const Size t = NativeImageEngine::targetSize(c.source, c.resize, c.upscale);
        EXPECT_EQ(t, c.target) << c.source.width << "x" << c.source.height << " -> " << t.width << "x" << t.height;
    }
}

TEST(NativeImageEngineFormats, WebPIsAlwaysOfferedOthersOnlyWhereEncodable) {
    // The first set lists what can be decoded and the second what can be encoded. WebP is offered
    // even with an empty second set, but it is not added to the inputs.
    const NativeImageEngine none(ImageCodecCapabilities{{ImageFormat::png}, {}});
    EXPECT_EQ(none.supportedOutputFormats(), std::set<ImageFormat>{ImageFormat::webp});
    EXPECT_EQ(none.supportedInputFormats(), std::set<ImageFormat>{ImageFormat::png});
    const NativeImageEngine some(ImageCodecCapabilities{{}, {ImageFormat::jpeg, ImageFormat::tiff}});
    EXPECT_EQ(some.supportedOutputFormats(),
              (std::set<ImageFormat>{ImageFormat::jpeg, ImageFormat::webp, ImageFormat::tiff}));
    // The source does not exist, yet the error names the output format: a format that can't be
    // written is refused ahead of an unreadable input.
    EXPECT_EQ(some.encode("/nonexistent.png", options(ImageFormat::png)).error(),
              ConversionError::unsupportedOutputFormat(ImageFormat::png));
}

TEST_F(NativeImageEngineTest, OrientationSixPhotoComesOutUprightAtTheTargetWidth) {
    // Left half white, right half black as stored; orientation 6 turns it a
    // quarter clockwise, so the white half ends on top.
    VImage stored = test::solid(400, 300, {0, 0, 0}).insert(test::solid(200, 300, {255, 255, 255}), 0, 0);
    stored.set(VIPS_META_ORIENTATION, 6);
    const std::string source = dir.file("photo.jpg");
    stored.jpegsave(source.c_str());

    // The width bound applies to the upright picture. Stored as 400 x 300, it stands 300 x 400
    // after the turn, and at width 100 the height is 133.33, rounded to 133. Resizing by the
    // stored sides would give 100 x 75 instead.
    const auto result =
        engine().convert(source, options(ImageFormat::jpeg, ResizeMode::maxWidth(100)), dir.file("out.jpg"));
    ASSERT_TRUE(result.hasValue()) << describe(result.error());
    EXPECT_EQ(result->outputPixelSize, (Size{100, 133}));
    const VImage out = VImage::new_from_file(result->output.c_str());
    EXPECT_EQ(out.width(), 100);
    EXPECT_EQ(out.height(), 133);
    EXPECT_GT(test::pixelAt(out, 50, 10)[0], 200) << "top is the white half";
    EXPECT_LT(test::pixelAt(out, 50, 120)[0], 50);
    // The turn is now in the pixels, so the tag must be gone or say 1. A leftover 6 would make a
    // viewer turn the picture a second time.
    EXPECT_TRUE(out.get_typeof(VIPS_META_ORIENTATION) == 0 || out.get_int(VIPS_META_ORIENTATION) == 1);
    EXPECT_EQ(result->inputByteCount, static_cast<std::int64_t>(std::filesystem::file_size(source)));
    EXPECT_EQ(result->outputByteCount, static_cast<std::int64_t>(std::filesystem::file_size(result->output)));
}

TEST_F(NativeImageEngineTest, OutputsComeAtTheTargetSizeEnlargedOnlyWhenAllowed) {
    const std::string source = dir.file("small.png");
    test::solid(80, 60, {10, 200, 30}).pngsave(source.c_str());
    struct Case {
        ResizeMode resize;
        bool upscale;
        int width, height;
    };
    // The source is 80 x 60. Width 100 is a scale of 1.25, which gives 75 rows but only with
    // upscaling on; fit(1000, 90) has scales 12.5 and 1.5 and takes the smaller, so 120 x 90.
    const std::vector<Case> cases = {
        {ResizeMode::maxWidth(100), false, 80, 60}, {ResizeMode::maxWidth(100), true, 100, 75},
        {ResizeMode::maxHeight(30), false, 40, 30}, {ResizeMode::fit(0, 0), false, 1, 1},
        {ResizeMode::fit(1000, 90), true, 120, 90},
    };
    for (ImageFormat format : {ImageFormat::png, ImageFormat::webp}) {
        for (const auto& c : cases) {
            auto opts = options(format, c.resize);
            opts.allowUpscaling = c.upscale;
            const auto encoded = engine().encode(source, opts);
            ASSERT_TRUE(encoded.hasValue()) << describe(encoded.error());
            const VImage out = VImage::new_from_buffer(encoded->data, "");
            EXPECT_EQ(std::make_pair(out.width(), out.height()), std::make_pair(c.width, c.height))
                << rawValue(format) << " " << c.width << "x" << c.height;
            EXPECT_EQ(encoded->pixelSize, (Size{double(c.width), double(c.height)}));
            // Green is sampled in the middle of the output, with a tolerance of 4 because a lossy
            // encoder may shift it slightly.
            EXPECT_NEAR(test::pixelAt(out, c.width / 2, c.height / 2)[1], 200, 4) << "the picture, not a blank";
        }
    }
}

TEST_F(NativeImageEngineTest, JpegFlattensTransparencyOntoTheBackgroundAndLeavesOpaqueImagesAlone) {
    const std::string transparent = dir.file("clear.png");
    // Red with alpha 0: if the alpha band were simply dropped, the hidden red would show in the
    // JPEG. Blending with the background has to give pure blue.
    test::solid(8, 8, {255, 0, 0, 0}).pngsave(transparent.c_str());
    const std::string opaque = dir.file("opaque.png");
    test::solid(8, 8, {0, 200, 0}).pngsave(opaque.c_str());
    for (const auto& [path, expected] :
         std::vector<std::pair<std::string, std::vector<double>>>{{transparent, {0, 0, 255}}, {opaque, {0, 200, 0}}}) {
        const auto encoded = engine().encode(path, options(ImageFormat::jpeg));
        ASSERT_TRUE(encoded.hasValue()) << path;
        const VImage out = VImage::new_from_buffer(encoded->data, "");
        // JPEG has no alpha, so three bands show that it was removed for the transparent source
        // and that the opaque one gained none.
        EXPECT_EQ(out.bands(), 3);
        const auto px = test::pixelAt(out, 4, 4);
        for (int b = 0; b < 3; ++b) EXPECT_NEAR(px[b], expected[b], 4) << path << " band " << b;
    }
    const auto png = engine().encode(transparent, options(ImageFormat::png));
    ASSERT_TRUE(png.hasValue());
    EXPECT_EQ(test::pixelAt(VImage::new_from_buffer(png->data, ""), 1, 1)[3], 0) << "PNG keeps the transparency";
}

// Each row pairs a source and options with the exact error, so the table also fixes which error
// wins. When the loaders refuse a file, its name decides between unsupported and unreadable: the
// same PPM bytes are unreadable as .png and unsupported as .ppm.
TEST_F(NativeImageEngineTest, FailureTable) {
    const std::string good = dir.file("good.png");
    test::solid(20, 10, {1, 2, 3}).pngsave(good.c_str());
    const std::string text = dir.write("text.png", "this is not an image");
    const std::string empty = dir.write("empty.png", "");
    // A complete PPM, 2 x 2 pixels of 3 bytes each, so it is turned down for its format and not
    // for damage.
    const std::string ppm = dir.write("pixels.png", std::string("P6\n2 2\n255\n") + std::string(12, '\x7f'));
    const std::string bmp = dir.write("scan.bmp", bmp2x2());
    const std::string svg =
        dir.write("diagram.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"></svg>)");
    const std::string namedPpm = dir.write("pixels.ppm", test::readFile(ppm));
    // 20001 x 15000 declares 300,015,000 pixels. Such a header must be refused by its numbers,
    // before memory is set aside for the picture.
    const std::string huge = test::pngDeclaring(dir.file("huge.png"), 20001, 15000);
    // WebP stores at most 16383 pixels a side, so 16384 is the first width it can't hold. The
    // single row keeps the pixel count tiny.
    const std::string wide = test::pngDeclaring(dir.file("wide.png"), 16384, 1);
    struct Case {
        const char* name;
        std::string source;
        ConversionOptions opts;
        ConversionError error;
    };
    // Enlarging 20 x 10 to a width of 1,000,000 asks for 500,000 rows, so a small source can still
    // go over the pixel limit through its target.
    auto enlarged = options(ImageFormat::png, ResizeMode::maxWidth(1'000'000));
    enlarged.allowUpscaling = true;
    // The same source at width 16384 needs 8192 rows, about 134 million pixels. Here the expected
    // error is about the side WebP can't hold, not about the number of pixels.
    auto webpEnlarged = options(ImageFormat::webp, ResizeMode::maxWidth(16384));
    webpEnlarged.allowUpscaling = true;
    const std::vector<Case> cases = {
        {"text named .png", text, options(ImageFormat::png), ConversionError::unreadableInput()},
        {"empty", empty, options(ImageFormat::png), ConversionError::unreadableInput()},
        {"missing", dir.file("missing.png"), options(ImageFormat::png), ConversionError::unreadableInput()},
        {"refused loader", ppm, options(ImageFormat::png), ConversionError::unreadableInput()},
        {"BMP", bmp, options(ImageFormat::png), ConversionError::unsupportedInputFormat()},
        {"SVG", svg, options(ImageFormat::png), ConversionError::unsupportedInputFormat()},
        {"PPM named as one", namedPpm, options(ImageFormat::png), ConversionError::unsupportedInputFormat()},
        {"header over the pixel limit", huge, options(ImageFormat::png), ConversionError::imageTooLarge()},
        {"target over the pixel limit", good, enlarged, ConversionError::imageTooLarge()},
        {"webp source too wide", wide, options(ImageFormat::webp),
         ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp)},
        {"webp target too wide", good, webpEnlarged, ConversionError::dimensionsExceedFormatLimit(ImageFormat::webp)},
    };
    for (const auto& c : cases) {
        const auto result = engine().encode(c.source, c.opts);
        ASSERT_FALSE(result.hasValue()) << c.name;
        EXPECT_EQ(result.error(), c.error) << c.name << ": " << describe(result.error());
    }
    // The name speaks only for a file the loaders refused: a PNG named .bmp converts.
    const std::string disguised = dir.write("disguised.bmp", test::readFile(good));
    EXPECT_TRUE(engine().encode(disguised, options(ImageFormat::png)).hasValue());
}

// Only the first frame is converted; a file with more frames than the limit
// is refused before libvips walks them all.
TEST_F(NativeImageEngineTest, AnimationsOverTheFrameLimitAreUnreadable) {
    // Three frames of 6 x 5 must give one 6 x 5 picture. libvips can load frames stacked into one
    // tall image, which would show up here as a height of 15.
    for (const auto& [name, bytes] : test::framesInEachFormat(3, 6, 5)) {
        const auto first = engine().encode(dir.write(name, bytes), options(ImageFormat::png));
        ASSERT_TRUE(first.hasValue()) << name;
        EXPECT_EQ(first->pixelSize, (Size{6, 5})) << name;
    }
    // One frame more than the limit is the smallest count that has to be refused.
    for (const auto& [name, bytes] : test::framesInEachFormat(static_cast<int>(ImageFrames::maximumCount) + 1)) {
        const auto result = engine().encode(dir.write(name, bytes), options(ImageFormat::png));
        ASSERT_FALSE(result.hasValue()) << name;
        EXPECT_EQ(result.error(), ConversionError::unreadableInput()) << name;
    }
}

TEST_F(NativeImageEngineTest, CancelledBeforeStartAndUnwritableDestinationsLeaveEverythingAsItWas) {
    const std::string source = dir.file("shot.png");
    test::solid(20, 10, {1, 2, 3}).pngsave(source.c_str());
    const std::string before = test::readFile(source);
    std::stop_source stop;
    stop.request_stop();
    // The token is already stopped when convert is called, so the call must end as cancelled
    // without writing a.png.
    EXPECT_EQ(engine().convert(source, options(ImageFormat::png), dir.file("a.png"), stop.get_token()).error(),
              ConversionError::cancelled());
    EXPECT_EQ(engine().convert(source, options(ImageFormat::png), dir.file("missing/a.png")).error(),
              ConversionError::destinationNotWritable());
    EXPECT_EQ(test::readFile(source), before);
    // The only entry left is the source itself, so neither attempt may leave an output or a
    // temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
}

TEST_F(NativeImageEngineTest, ConvertNeverReplacesAFileAndNamesWithBracketsAreFileNames) {
    // libvips can take bracketed text in a file name for loader or saver options. Here the
    // brackets belong to the name and have to survive in the output's name too.
    const std::string source = dir.file("shot[page=1].png");
    test::solid(20, 10, {1, 2, 3}).pngsave(source.c_str());
    // The destination is the source's own path, which is taken, so the result goes to the same
    // name with -1 before the extension.
    const auto first = engine().convert(source, options(ImageFormat::png), source);
    ASSERT_TRUE(first.hasValue()) << describe(first.error());
    EXPECT_EQ(first->output, dir.file("shot[page=1]-1.png"));
    EXPECT_EQ(VImage::new_from_file(first->output.c_str()).width(), 20);
}

// The pointer owns the parsed data and gives its reference back through exif_data_unref. Entries
// looked up in it belong to it, so it has to outlive them.
std::unique_ptr<ExifData, void (*)(ExifData*)> parseExif(const std::string& blob) {
    return {exif_data_new_from_data(reinterpret_cast<const unsigned char*>(blob.data()),
                                    static_cast<unsigned>(blob.size())),
            exif_data_unref};
}

TEST_F(NativeImageEngineTest, JpegMetadataPreserveKeepsGpsAndIptcDropsDimensionsAndStripKeepsOnlyTheProfile) {
    VImage image = test::solid(64, 48, {90, 120, 150});
    const std::string icc = test::srgbProfile();
    vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, icc.data(), icc.size());
    // The blob is reference-counted and owned by this test. vips_blob_get only lends a pointer
    // into it, so the bytes are copied into a string before the unref; the other way round, the
    // copy would read freed memory.
    VipsBlob* blob = image.jpegsave_buffer();
    size_t size = 0;
    const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
    std::string plain(data, size);
    vips_area_unref(VIPS_AREA(blob));
    // Exif and IPTC are put in as raw segments after saving, so the source holds exactly the
    // fixture's blocks and not a version rewritten by the saver.
    const auto source =
        jpeg::withMetadataSegments(plain, {test::exifBlock(1, 4032, 3024), test::iptcBlock("harbour at dusk")});
    ASSERT_TRUE(source);
    const std::string path = dir.write("camera.jpg", *source);

    // Preserving is combined with a resize on purpose: at 32 pixels wide, the pixel dimensions
    // recorded in the source's Exif would be wrong for the output, so those two entries must go
    // while GPS stays.
    const auto kept =
        engine().encode(path, options(ImageFormat::jpeg, ResizeMode::maxWidth(32), MetadataPolicy::preserve));
    ASSERT_TRUE(kept.hasValue()) << describe(kept.error());
    const auto keptSegments = jpeg::readMetadataSegments(kept->data);
    ASSERT_TRUE(keptSegments.exif);
    const auto exif = parseExif(*keptSegments.exif);
    EXPECT_NE(exif_content_get_entry(exif->ifd[EXIF_IFD_GPS], static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE)), nullptr);
    EXPECT_EQ(exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_X_DIMENSION), nullptr);
    EXPECT_EQ(exif_content_get_entry(exif->ifd[EXIF_IFD_EXIF], EXIF_TAG_PIXEL_Y_DIMENSION), nullptr);
    ExifEntry* orientation = exif_content_get_entry(exif->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION);
    ASSERT_NE(orientation, nullptr);
    // Exif numbers are stored in the byte order the block declares, so the value is read with that
    // order and not the machine's.
    EXPECT_EQ(exif_get_short(orientation->data, exif_data_get_byte_order(exif.get())), 1);
    ASSERT_TRUE(keptSegments.iptc);
    EXPECT_NE(keptSegments.iptc->find("harbour at dusk"), std::string::npos);
    EXPECT_TRUE(VImage::new_from_buffer(kept->data, "").get_typeof(VIPS_META_ICC_NAME) != 0);

    // The same file with the default policy, strip: Exif and IPTC must both be gone, and the
    // caption is also searched for in the raw bytes in case it ended up outside those segments.
    const auto stripped = engine().encode(path, options(ImageFormat::jpeg, ResizeMode::maxWidth(32)));
    ASSERT_TRUE(stripped.hasValue());
    const auto strippedSegments = jpeg::readMetadataSegments(stripped->data);
    EXPECT_FALSE(strippedSegments.exif);
    EXPECT_FALSE(strippedSegments.iptc);
    EXPECT_EQ(stripped->data.find("harbour at dusk"), std::string::npos);
    EXPECT_TRUE(VImage::new_from_buffer(stripped->data, "").get_typeof(VIPS_META_ICC_NAME) != 0)
        << "the colour profile is the image's own, kept with strip too";
}

/// The chunk types of a PNG, in file order ("IHDR", "tEXt", ...); none when the bytes are no PNG.
std::vector<std::string> pngChunkTypes(const std::string& png) {
    std::vector<std::string> types;
    // Eight bytes of signature come before the first chunk, which is why the walk below starts at
    // 8.
    if (png.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return types;
    // A chunk takes 12 bytes besides its data: length, type and checksum of 4 each. The condition
    // makes sure those 12 are there before the length and type are read, so a cut file ends the
    // walk.
    for (std::size_t at = 8; at + 12 <= png.size();) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.data() + at);
        // The length is big-endian. The upper bytes are widened before the shift, since a byte of
        // 0x80 or more shifted by 24 would not fit an int.
        const std::size_t length = std::size_t{p[0]} << 24 | std::size_t{p[1]} << 16 | std::size_t{p[2]} << 8 | p[3];
        types.push_back(png.substr(at + 4, 4));
        // An IHDR chunk holds 13 bytes, so the walk goes from 8 to 33 for the next one.
        at += 12 + length;
    }
    return types;
}

// libvips returns a null-terminated array that the caller has to free. The names are copied into
// strings first, so the result doesn't depend on it.
std::vector<std::string> fieldNames(const VImage& image) {
    std::vector<std::string> names;
    gchar** fields = vips_image_get_fields(image.get_image());
    for (gchar** f = fields; *f; ++f) names.emplace_back(*f);
    g_strfreev(fields);
    return names;
}

// A screenshot tool may store the window's title, or the path of the file on
// screen, in a PNG text chunk: strip must drop it with everything else the
// source carried, in every output format, and keep only the colour profile.
TEST_F(NativeImageEngineTest, StripLeavesNothingOfTheSourceButTheColourProfile) {
    const std::string title = "Terminal - ssh admin@vault.example.org";
    VImage image = test::solid(40, 30, {90, 120, 150});
    const std::string icc = test::srgbProfile();
    vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, icc.data(), icc.size());
    const std::string exif = test::exifBlock(1, 40, 30);
    vips_image_set_blob_copy(image.get_image(), VIPS_META_EXIF_NAME, exif.data(), exif.size());
    // Profile and Exif go in through the saver, while the title is added afterwards as a chunk of
    // its own in the finished PNG.
    const std::string plain = vipsSaveToBuffer(image, ImageFormat::png, std::nullopt);
    const std::string source = dir.write("window.png", test::pngWithTextChunk(plain, "Title", title));
    const auto sourceChunks = pngChunkTypes(test::readFile(source));
    // These two checks prove that the source really carries the text chunk and the readable title;
    // without them, not finding the title later would prove nothing.
    ASSERT_NE(std::find(sourceChunks.begin(), sourceChunks.end(), "tEXt"), sourceChunks.end());
    ASSERT_NE(test::readFile(source).find(title), std::string::npos);

    // The list comes from the engine, so the loop covers the formats this build can encode, WebP
    // among them.
    for (ImageFormat format : engine().supportedOutputFormats()) {
        const auto encoded = engine().encode(source, options(format));
        ASSERT_TRUE(encoded.hasValue()) << rawValue(format) << ": " << describe(encoded.error());
        // A search of the raw bytes finds text wherever a format might put it, but not text that
        // was compressed. The field names and PNG chunk types checked further down cover that gap.
        EXPECT_EQ(encoded->data.find(title), std::string::npos) << rawValue(format);
        EXPECT_EQ(encoded->data.find("Tavrelo"), std::string::npos) << rawValue(format) << ": the camera make";
        const VImage out = VImage::new_from_buffer(encoded->data, "");
        // A saver may write an EXIF block of its own (size, resolution), but
        // nothing of the source's: no camera make, no GPS, no text.
        for (const std::string& field : fieldNames(out))
            EXPECT_FALSE(field.starts_with("png-comment") || field == "exif-ifd0-Make" ||
                         field.starts_with("exif-ifd3-") || field == VIPS_META_XMP_NAME ||
                         field == VIPS_META_IPTC_NAME)
                << rawValue(format) << ": " << field;
        // The WebP encoder leaves out an sRGB profile: it says nothing there.
        if (format != ImageFormat::webp) {
            EXPECT_NE(out.get_typeof(VIPS_META_ICC_NAME), 0u) << rawValue(format) << ": the profile stays";
        }
    }

    const auto png = engine().encode(source, options(ImageFormat::png));
    ASSERT_TRUE(png.hasValue());
    const auto chunks = pngChunkTypes(png->data);
    // Exactly one profile chunk: none would mean the colours lost their meaning, and PNG allows no
    // second one.
    EXPECT_EQ(std::count(chunks.begin(), chunks.end(), "iCCP"), 1);
    for (const char* text : {"tEXt", "zTXt", "iTXt", "eXIf"})
        EXPECT_EQ(std::find(chunks.begin(), chunks.end(), text), chunks.end()) << text;
}

// A JPEG keeps IPTC records inside a Photoshop resource block, a TIFF keeps
// them bare: preserved records must arrive in the output's own form, or no
// reader finds them. libvips' TIFF saver stores only a quarter of the tag's
// bytes with this libtiff, so a TIFF output carries no IPTC rather than a
// damaged one.
TEST_F(NativeImageEngineTest, PreservedIptcTravelsInTheOutputFormatsOwnContainerOrNotAtAll) {
    const std::string caption = "harbour at dusk";
    // The same layout as a bare caption record: four bytes up to the high half of the length, then
    // 15 as the low half, then the text.
    const std::string bare = std::string("\x1C\x02\x78\x00", 4) + static_cast<char>(caption.size()) + caption;

    VipsBlob* blob = test::solid(32, 24, {90, 120, 150}).jpegsave_buffer();
    size_t size = 0;
    const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
    const std::string plain(data, size);
    vips_area_unref(VIPS_AREA(blob));
    // The first member is the Exif block, left empty here, so this source carries IPTC alone.
    const std::string jpegSource =
        dir.write("camera.jpg", *jpeg::withMetadataSegments(plain, {std::nullopt, test::iptcBlock(caption)}));
    const std::string tiffSource = test::tiffWithIptc(dir.file("scan.tif"), bare);

    const auto toJpeg =
        engine().encode(tiffSource, options(ImageFormat::jpeg, ResizeMode::none(), MetadataPolicy::preserve));
    ASSERT_TRUE(toJpeg.hasValue()) << describe(toJpeg.error());
    // The whole segment is compared with the fixture's block, so the wrapping, padding and lengths
    // have to match and not just the caption.
    EXPECT_EQ(jpeg::readMetadataSegments(toJpeg->data).iptc, test::iptcBlock(caption))
        << "the bare records wrapped as a JPEG keeps them";

    // Both source forms lead to the same expectation: coming from a JPEG, the Photoshop wrapping
    // has to be taken off, and coming from a TIFF, the records are bare already.
    for (const std::string& source : {jpegSource, tiffSource}) {
        const auto toTiff =
            engine().encode(source, options(ImageFormat::tiff, ResizeMode::none(), MetadataPolicy::preserve));
        ASSERT_TRUE(toTiff.hasValue()) << describe(toTiff.error());
        const VImage tiff = VImage::new_from_buffer(toTiff->data, "");
        // A TIFF without the field passes. If the field is there, it must begin with the complete
        // records; only the first part is compared, so padding after them is allowed.
        if (tiff.get_typeof(VIPS_META_IPTC_NAME) != 0) {
            size_t tiffIptcSize = 0;
            const auto* tiffIptc = static_cast<const char*>(tiff.get_blob(VIPS_META_IPTC_NAME, &tiffIptcSize));
            EXPECT_EQ(std::string(tiffIptc, tiffIptcSize).substr(0, bare.size()), bare)
                << source << ": whole bare records, no Photoshop block";
        }
    }
}

TEST_F(NativeImageEngineTest, WebPWarningsComeColourFirstThenMetadata) {
    struct Case {
        const char* name;
        std::string profile;
        MetadataPolicy metadata;
        std::vector<ConversionWarning> warnings;
    };
    // The lists are compared as vectors, so order counts as well as content. The metadata warning
    // belongs to preserve alone: under strip, losing metadata is what was asked for. An sRGB
    // profile needs no conversion and gives no colour warning.
    const std::vector<Case> cases = {
        {"P3, preserve",
         test::displayP3Profile(),
         MetadataPolicy::preserve,
         {ConversionWarning::colorProfileConvertedToSRGB, ConversionWarning::metadataNotPreserved}},
        {"P3, strip",
         test::displayP3Profile(),
         MetadataPolicy::strip,
         {ConversionWarning::colorProfileConvertedToSRGB}},
        {"sRGB, strip", test::srgbProfile(), MetadataPolicy::strip, {}},
        {"untagged, preserve", "", MetadataPolicy::preserve, {ConversionWarning::metadataNotPreserved}},
    };
    for (const auto& c : cases) {
        VImage image = test::solid(16, 16, {255, 0, 0});
        // An empty profile stands for an untagged picture, so nothing is attached and the saved
        // PNG carries no profile from this test.
        if (!c.profile.empty())
            vips_image_set_blob_copy(image.get_image(), VIPS_META_ICC_NAME, c.profile.data(), c.profile.size());
        const std::string path = dir.file(std::string(c.name) + ".png");
        image.pngsave(path.c_str());
        const auto encoded = engine().encode(path, options(ImageFormat::webp, ResizeMode::none(), c.metadata));
        ASSERT_TRUE(encoded.hasValue()) << c.name;
        EXPECT_EQ(encoded->warnings, c.warnings) << c.name;
        const VImage out = VImage::new_from_buffer(encoded->data, "");
        const auto red = test::pixelAt(out, 8, 8);
        if (c.profile == test::displayP3Profile()) {
            EXPECT_GT(red[0], 250) << c.name << ": P3 red is more saturated than sRGB can show";
            EXPECT_LT(red[1], 40) << c.name;
        } else {
            // Red that is already sRGB, or has no profile, must come through unchanged apart from
            // a small encoding error, so a conversion applied by mistake would show here.
            EXPECT_NEAR(red[0], 255, 3) << c.name;
            EXPECT_NEAR(red[1], 0, 3) << c.name;
        }
    }
}

} // namespace
