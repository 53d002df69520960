#include "ImageProcessing/VipsFiles.h"

#include "ImageProcessing/ImageFrames.h"
#include "ImageProcessing/VipsEncoding.h"
#include "ImageProcessing/VipsRuntime.h"
#include "support/HostileImages.h"
#include "support/ImageFixtures.h"
#include "support/MemoryLimit.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using vips::VImage;

namespace {

/// Whether `address` lies in one of this process's mappings.
bool isMapped(const void* address) {
    const auto target = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        if (std::sscanf(line.c_str(), "%lx-%lx", &from, &to) == 2 && target >= from && target < to) return true;
    }
    return false;
}

TEST(ComputedInMemory, HoldsThePipelinesPixelsAndMetadataAndUnmapsWhenClosed) {
    // A lazy pipeline with an alpha band, a metadata field and rows that
    // differ, so a copy that drops or shifts anything shows.
    VImage gradient = VImage::xyz(300, 200)[0].cast(VIPS_FORMAT_UCHAR);
    VImage image = gradient.bandjoin(VImage::xyz(300, 200)[1].cast(VIPS_FORMAT_UCHAR)).bandjoin_const({128, 255});
    image = image.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
    image.set("orientation", 6);

    const void* data = nullptr;
    {
        const VImage computed = computedInMemory(image);
        ASSERT_EQ(computed.width(), 300);
        ASSERT_EQ(computed.height(), 200);
        ASSERT_EQ(computed.bands(), 4);
        EXPECT_EQ(computed.interpretation(), VIPS_INTERPRETATION_sRGB);
        EXPECT_EQ(computed.get_int("orientation"), 6);
        EXPECT_EQ((computed - image).abs().max(), 0.0);
        data = vips_image_get_data(computed.get_image());
        ASSERT_NE(data, nullptr);
        EXPECT_TRUE(isMapped(data));
        const auto* pixels = static_cast<const unsigned char*>(data);
        const std::size_t row = 300 * 4;
        EXPECT_EQ(pixels[199 * row + 299 * 4 + 0], 255); // the cast clamps x = 299
        EXPECT_EQ(pixels[199 * row + 100 * 4 + 0], 100);
        EXPECT_EQ(pixels[199 * row + 299 * 4 + 1], 199);
        EXPECT_EQ(pixels[199 * row + 299 * 4 + 3], 255);
    }
    EXPECT_FALSE(isMapped(data)) << "the pixels stay mapped after the image is gone";
}

TEST(ComputedInMemory, ADecodingFailureThrows) {
    // A PNG cut in the middle of its pixel data: the header opens, the
    // pixels fail only when computed.
    VImage source = VImage::xyz(400, 400)[0].cast(VIPS_FORMAT_UCHAR);
    void* buffer = nullptr;
    std::size_t size = 0;
    ASSERT_EQ(vips_pngsave_buffer(source.get_image(), &buffer, &size, "compression", 0, nullptr), 0);
    const std::string cut(static_cast<const char*>(buffer), size / 2);
    g_free(buffer);
    VImage lazy =
        VImage::new_from_buffer(cut.data(), cut.size(), "", VImage::option()->set("fail_on", VIPS_FAIL_ON_TRUNCATED));
    EXPECT_THROW(computedInMemory(lazy), vips::VError);
    vips_error_clear();
}

using Kind = ImageFileError::Kind;

// Only a regular file reached without a final symbolic link is opened, and a
// FIFO is refused at once instead of blocking the open.
TEST(ImageFile, OpensRegularFilesOnlyWithoutFollowingTheName) {
    test::TempDir dir;
    const std::string png = dir.file("real.png");
    test::solid(4, 3, {1, 2, 3}).pngsave(png.c_str());
    ASSERT_EQ(::mkfifo(dir.file("fifo.png").c_str(), 0600), 0);
    ASSERT_EQ(::symlink(png.c_str(), dir.file("link.png").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.png").c_str(), 0700), 0);
    struct Case {
        const char* name;
        std::optional<ImageFileError> error;
    };
    const std::vector<Case> cases = {
        {"real.png", std::nullopt},
        {"fifo.png", ImageFileError{Kind::notRegularFile}},
        {"link.png", ImageFileError{Kind::cannotOpen, ELOOP}},
        {"folder.png", ImageFileError{Kind::notRegularFile}},
        {"missing.png", ImageFileError{Kind::cannotOpen, ENOENT}},
    };
    for (const auto& c : cases) {
        const auto file = ImageFile::open(dir.file(c.name));
        if (c.error) {
            ASSERT_FALSE(file.hasValue()) << c.name;
            EXPECT_EQ(file.error(), *c.error) << c.name << ": " << file.error().describe();
            EXPECT_THROW(openImageHeader(dir.file(c.name)), vips::VError) << c.name;
            EXPECT_THROW(thumbnailOfFile(dir.file(c.name), 8), vips::VError) << c.name;
        } else {
            ASSERT_TRUE(file.hasValue()) << c.name;
            EXPECT_EQ(file->acceptedLoader(), "pngload");
            EXPECT_EQ(openImageHeader(dir.file(c.name)).width(), 4);
        }
    }
}

// Conversion, loading and thumbnails open files here: an animation is read
// as its first frame, and one with more frames than the limit is refused
// before libvips walks its frames.
TEST(ImageFile, AnimationsOpenAsTheirFirstFrameWithinTheFrameLimit) {
    test::TempDir dir;
    for (const auto& [name, bytes] : test::framesInEachFormat(3, 5, 4)) {
        const std::string path = dir.write(name, bytes);
        const auto file = ImageFile::open(path);
        ASSERT_TRUE(file.hasValue()) << name;
        EXPECT_TRUE(file->decodableLoader().hasValue()) << name;
        const VImage first = openImageFile(path, VIPS_ACCESS_RANDOM);
        EXPECT_EQ(first.get_int("n-pages"), 3) << name;
        EXPECT_EQ(first.height(), 4) << name << ": more than the first frame";
        EXPECT_NO_THROW(first.avg()) << name;
        EXPECT_EQ(thumbnailOfFile(path, 2).width(), 2) << name;
    }
    for (const auto& [name, bytes] : test::framesInEachFormat(static_cast<int>(ImageFrames::maximumCount) + 1)) {
        const std::string path = dir.write(name, bytes);
        const auto file = ImageFile::open(path);
        ASSERT_TRUE(file.hasValue()) << name;
        const auto loader = file->decodableLoader();
        ASSERT_FALSE(loader.hasValue()) << name;
        EXPECT_EQ(loader.error().kind, Kind::tooManyFrames) << name;
        EXPECT_THROW(openImageHeader(path), vips::VError) << name;
        EXPECT_THROW(openImageFile(path, VIPS_ACCESS_RANDOM), vips::VError) << name;
        EXPECT_THROW(thumbnailOfFile(path, 8), vips::VError) << name;
    }
}

/// The fields libvips made of a PNG's text chunks ("png-comment-0-Title", ...).
std::vector<std::string> textFields(const VImage& image) {
    std::vector<std::string> out;
    std::unique_ptr<gchar*, void (*)(gchar**)> fields(vips_image_get_fields(image.get_image()), g_strfreev);
    for (gchar** field = fields.get(); field && *field; ++field)
        if (std::string_view(*field).starts_with("png-comment")) out.emplace_back(*field);
    return out;
}

// Text chunks are left out of what libvips reads; everything else of the
// file arrives, wherever the text sat and however the file ends.
TEST(ImageFile, APngIsReadWithoutItsTextChunks) {
    test::TempDir dir;
    const VImage pixels = test::solid(40, 30, {10, 200, 30, 255});
    const std::string png = vipsSaveToBuffer(pixels, ImageFormat::png, std::nullopt);
    const std::string titled = test::pngWithTextChunk(png, "Title", "Terminal - ~/secret");
    const std::string textChunk = titled.substr(33, titled.size() - png.size());
    const std::string iend = png.substr(png.size() - 12);
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"plain", png},
        {"text after the header", titled},
        {"compressed text after the header", test::pngWithCompressedText(png, 3, 1000)},
        {"text after the pixels", png.substr(0, png.size() - 12) + textChunk + iend},
        {"text after the end chunk", png + textChunk},
    };
    for (const auto& c : cases) {
        const std::string path = dir.write(std::string(c.name) + ".png", c.bytes);
        const auto file = ImageFile::open(path);
        ASSERT_TRUE(file.hasValue()) << c.name;
        const auto loader = file->decodableLoader();
        ASSERT_TRUE(loader.hasValue()) << c.name;
        ASSERT_EQ(*loader, "pngload") << c.name;
        const VImage image = file->load(*loader, VIPS_ACCESS_SEQUENTIAL, VIPS_FAIL_ON_TRUNCATED);
        EXPECT_EQ(textFields(image), std::vector<std::string>{}) << c.name;
        EXPECT_EQ(test::pixelAt(image, 39, 29), (std::vector<double>{10, 200, 30, 255})) << c.name;
        EXPECT_EQ(file->thumbnail(20).width(), 20) << c.name;
        EXPECT_EQ(test::pixelAt(openImageFile(path, VIPS_ACCESS_RANDOM), 0, 0), (std::vector<double>{10, 200, 30, 255}))
            << c.name;
    }
    // The control: libvips on its own reads the text.
    EXPECT_EQ(textFields(VImage::new_from_buffer(titled, "")).size(), 1u);
}

/// Every row decoded on this thread: libvips' threaded sinks do not always
/// report a failure raised in one of their workers.
void decodeEveryRowHere(const VImage& image) {
    const VipsRect all{0, 0, image.width(), image.height()};
    vips::VRegion::new_from_image(image).prepare(&all);
}

// A damaged or cut file still reaches libpng as it is, to be refused there.
TEST(ImageFile, ADamagedPngReachesTheDecoderUnchanged) {
    test::TempDir dir;
    const std::string png = vipsSaveToBuffer(test::solid(40, 30, {1, 2, 3}), ImageFormat::png, std::nullopt);
    std::string hugeLength = png;
    hugeLength[33] = '\xFF'; // the first chunk after the header claims 4 GB
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"cut in the pixels", png.substr(0, png.size() - 20)},
        {"a chunk length beyond any PNG's", hugeLength},
    };
    for (const auto& [name, bytes] : cases) {
        const std::string path = dir.write(std::string(name) + ".png", bytes);
        const auto file = ImageFile::open(path);
        ASSERT_TRUE(file.hasValue()) << name;
        EXPECT_EQ(file->acceptedLoader(), "pngload") << name;
        EXPECT_THROW(decodeEveryRowHere(file->load("pngload", VIPS_ACCESS_SEQUENTIAL, VIPS_FAIL_ON_TRUNCATED)),
                     vips::VError)
            << name;
        vips_error_clear();
    }
}

/// A line of /proc/self/status ("VmHWM", "VmRSS") in bytes.
std::int64_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stoll(line.substr(key.size() + 1)) * 1024;
    return -1;
}

/// Reads a PNG holding 320 MB of compressed text (40 zTXt chunks of 8 MB) the
/// three ways the program reads files (header, every row, thumbnail), and
/// ends the process: 0 when each read gave the right pixels and the
/// resident memory's peak grew by less than 32 MB meanwhile.
[[noreturn]] void readCompressedTextPngAndExit(const std::string& path, const std::string& plain) {
    if (!VipsRuntime::ensureInitialized()) std::_Exit(2);
    if (thumbnailOfFile(plain, 8).avg() != 100) std::_Exit(3);
    // The peak starts again from what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const std::int64_t before = statusBytes("VmRSS");
    bool right = false;
    try {
        const VImage header = openImageHeader(path);
        const VImage rows = openImageFile(path, VIPS_ACCESS_SEQUENTIAL);
        right = header.width() == 40 && rows.avg() == 100 && thumbnailOfFile(path, 20).width() == 20;
    } catch (const std::exception&) {
        right = false;
    }
    const std::int64_t growth = statusBytes("VmHWM") - before;
    std::fprintf(stderr, "peak grew by %lld bytes\n", static_cast<long long>(growth));
    if (!right) std::_Exit(1);
    std::_Exit(before > 0 && growth < (std::int64_t{32} << 20) ? 0 : 4);
}

TEST(ImageFileDeathTest, CompressedTextIsNeverInflated) {
    test::TempDir dir;
    const std::string png = vipsSaveToBuffer(test::solid(40, 30, {100, 100, 100}), ImageFormat::png, std::nullopt);
    const std::string path = dir.write("ztxt_x40.png", test::pngWithCompressedText(png, 40, 7 << 20));
    const std::string plain = dir.write("plain.png", png);
    // In a process of its own, so the peak is this reading's alone.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readCompressedTextPngAndExit(path, plain), ::testing::ExitedWithCode(0), "");
}

/// A picture with detail at every scale (a gradient under noise), so a
/// rescaler that differs in any pixel shows.
VImage detailed(int width, int height, bool alpha) {
    const VImage x = VImage::xyz(width, height).extract_band(0) * (255.0 / width);
    const VImage noise = VImage::gaussnoise(width, height, VImage::option()->set("sigma", 40)->set("seed", 7));
    VImage rgb = VImage::bandjoin({x + noise, 255 - x, noise}).cast(VIPS_FORMAT_UCHAR);
    if (alpha) rgb = rgb.bandjoin((x * 0.5 + 60).cast(VIPS_FORMAT_UCHAR));
    return rgb.copy(VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB));
}

/// The metadata names of an image with their values' types, and its resolution.
std::vector<std::string> metadataOf(const VImage& image) {
    std::vector<std::string> out;
    std::unique_ptr<gchar*, void (*)(gchar**)> fields(vips_image_get_fields(image.get_image()), g_strfreev);
    for (gchar** field = fields.get(); field && *field; ++field)
        out.push_back(std::string(*field) + ":" + g_type_name(image.get_typeof(*field)));
    out.push_back("xres " + std::to_string(image.xres()) + " yres " + std::to_string(image.yres()));
    return out;
}

// A still WebP is decoded by libwebp into one buffer and shrunk as libvips'
// own thumbnail would: the same pixels and the same metadata as libvips
// gives, so every converted file comes out byte for byte as before.
TEST(ImageFile, AStillWebPThumbnailIsThePixelsAndMetadataLibvipsGives) {
    test::TempDir dir;
    struct Case {
        const char* name;
        int width, height;
        bool alpha, lossless;
        int maxSide;
        std::string icc, exif;
    };
    const std::vector<Case> cases = {
        {"lossy, shrunk by a fraction", 301, 173, false, false, 100, {}, {}},
        {"lossy with alpha, shrunk", 301, 173, true, false, 160, {}, {}},
        {"lossless with alpha, shrunk", 257, 300, true, true, 97, {}, {}},
        {"lossless without alpha, full size", 120, 80, false, true, 400, {}, {}},
        {"lossy, full size", 120, 81, false, false, 120, {}, {}},
        {"shrunk to a sliver", 500, 3, false, false, 7, {}, {}},
        {"a Display P3 profile", 200, 150, false, false, 90, test::displayP3Profile(), {}},
        {"sideways by its EXIF", 200, 150, false, false, 90, {}, test::exifBlock(6, 200, 150)},
    };
    for (const auto& c : cases) {
        VImage source = detailed(c.width, c.height, c.alpha).copy();
        if (!c.icc.empty())
            vips_image_set_blob_copy(source.get_image(), VIPS_META_ICC_NAME, c.icc.data(), c.icc.size());
        if (!c.exif.empty())
            vips_image_set_blob_copy(source.get_image(), VIPS_META_EXIF_NAME, c.exif.data(), c.exif.size());
        VipsBlob* blob = source.webpsave_buffer(VImage::option()->set("lossless", c.lossless)->set("Q", 80));
        size_t size = 0;
        const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
        const std::string bytes(data, size);
        vips_area_unref(VIPS_AREA(blob));
        const std::string path = dir.write(std::string(c.name) + ".webp", bytes);

        // What the files were read with before: libvips' thumbnail over a source.
        const VImage expected =
            VImage::thumbnail_source(vips::VSource::new_from_memory(bytes.data(), bytes.size()), c.maxSide,
                                     VImage::option()->set("height", c.maxSide)->set("size", VIPS_SIZE_DOWN));
        const VImage ours = thumbnailOfFile(path, c.maxSide);
        ASSERT_EQ(ours.width(), expected.width()) << c.name;
        ASSERT_EQ(ours.height(), expected.height()) << c.name;
        ASSERT_EQ(ours.bands(), expected.bands()) << c.name;
        EXPECT_EQ(ours.interpretation(), expected.interpretation()) << c.name;
        EXPECT_EQ(metadataOf(ours), metadataOf(expected)) << c.name;
        size_t oursSize = 0, expectedSize = 0;
        std::unique_ptr<void, void (*)(void*)> oursPixels(ours.write_to_memory(&oursSize), g_free);
        std::unique_ptr<void, void (*)(void*)> expectedPixels(expected.write_to_memory(&expectedSize), g_free);
        ASSERT_EQ(oursSize, expectedSize) << c.name;
        EXPECT_EQ(std::memcmp(oursPixels.get(), expectedPixels.get(), oursSize), 0) << c.name;
        for (ImageFormat format : {ImageFormat::png, ImageFormat::jpeg, ImageFormat::tiff})
            EXPECT_EQ(vipsSaveToBuffer(ours, format, 85), vipsSaveToBuffer(expected, format, 85))
                << c.name << " as " << rawValue(format);
    }
}

// Under AddressSanitizer the limit is on private writable memory, where red
// zones and quarantined frees count: the bound would measure the sanitizer's
// allocator, not the decoder. The optimised build runs this test.
#ifndef __SANITIZE_ADDRESS__
/// Decodes a 2048 × 2048 WebP at full size (12 MB of pixels) while memory
/// may grow by 32 MB, and ends the process: 0 when its pixels came out.
/// libvips' loader needs about 11 bytes a pixel (46 MB) for the same.
[[noreturn]] void decodeWebPUnderALimitAndExit(const std::string& path, const std::string& small) {
    if (!VipsRuntime::ensureInitialized()) std::_Exit(2);
    vips_concurrency_set(1);
    if (thumbnailOfFile(small, 64).avg() <= 0) std::_Exit(3);
    bool decoded = false;
    {
        test::ScopedMemoryLimit limit(32 << 20);
        try {
            const VImage image = thumbnailOfFile(path, 2048);
            decoded = image.width() == 2048 && image.avg() > 0;
        } catch (const std::exception&) {
            decoded = false;
        }
    }
    std::_Exit(decoded ? 0 : 1);
}

TEST(ImageFileDeathTest, AStillWebPIsDecodedIntoOneBuffer) {
    test::TempDir dir;
    const auto save = [](const VImage& image) {
        VipsBlob* blob = image.webpsave_buffer(VImage::option()->set("Q", 80));
        size_t size = 0;
        const auto* data = static_cast<const char*>(vips_blob_get(blob, &size));
        std::string bytes(data, size);
        vips_area_unref(VIPS_AREA(blob));
        return bytes;
    };
    const std::string path = dir.write("large.webp", save(detailed(2048, 2048, false)));
    const std::string small = dir.write("small.webp", save(detailed(64, 64, false)));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(decodeWebPUnderALimitAndExit(path, small), ::testing::ExitedWithCode(0), "");
}
#endif

} // namespace
