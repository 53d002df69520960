/*
 * Writes files to a temporary folder, passes them to ImageFileValidator::validate and compares the
 * verdict: valid with size and type, incomplete, notAnImage or unreadable. Images are encoded in
 * memory and then cut or extended, so that in some cases a missing end marker gives the damage
 * away and in others only the pixel data can. Further tests bound the memory spent on headers that
 * declare huge frames, try FIFOs and links on a second thread, and rewrite one name several times.
 * The end-marker checks and the mapping from loader to type are also tested directly.
 */
#include "CaptureMonitor/ImageFileValidator.h"

#include "ImageFixtures.h"
#include "ImageProcessing/ImageFrames.h"
#include "support/HostileImages.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/Privileges.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tavrelo;
using ValidationKind = ImageValidation::Kind;

namespace {

// Width and height differ, so a verdict that swaps them fails.
constexpr int W = 64, H = 48;

// The closing IEND chunk of a PNG is 12 bytes: 4 of length, 4 of type, 4 of checksum. Cutting them
// leaves all the pixel data in place.
std::string cutPngBeforeEnd(const std::string& png) {
    return png.substr(0, png.size() - 12);
}

/// The JPEG with `junk` put between two of its segments, before its scan:
/// libjpeg reads past it with a warning ("2 extraneous bytes before marker").
std::string withBytesBeforeScan(const std::string& jpeg, const std::string& junk) {
    // FF DA opens the scan. The input must contain it: on npos the second substr would throw
    // std::out_of_range.
    const std::size_t sos = jpeg.find("\xFF\xDA");
    return jpeg.substr(0, sos) + junk + jpeg.substr(sos);
}

/// A kernel figure of this process from /proc/self/status, in kB.
std::int64_t statusKb(const std::string& field) {
    // A line reads like "VmRSS:   1234 kB"; stoll skips the blanks and stops at the unit. The
    // colon in the match keeps a field from matching a longer name that starts the same way. A
    // field that is not found gives -1.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0) return std::stoll(line.substr(field.size() + 1));
    return -1;
}

/// How far the resident memory rose above its level at the start while `run` ran.
std::int64_t residentGrowthMb(const std::function<void()>& run) {
    // Writing 5 to clear_refs resets the high-water mark to the present size.
    std::ofstream("/proc/self/clear_refs") << "5";
    // The temporary stream above closes at the end of its statement, so the reset has been written
    // out before this baseline is read.
    const std::int64_t before = statusKb("VmRSS");
    run();
    // VmHWM is the peak, so memory that `run` has already given back still counts. Dividing kB by
    // 1024 gives whole MB, rounded toward zero.
    return (statusKb("VmHWM") - before) / 1024;
}

TEST(ImageFileValidator, VerdictTable) {
    const std::string png = test::encodedImage(".png", W, H);
    const std::string jpeg = test::encodedImage(".jpg", W, H);
    const std::string tiff = test::encodedImage(".tif", W, H);
    const std::string webp = test::encodedImage(".webp", W, H);
    const std::string progressive = test::encodedImage(".jpg[interlace]", W, H);
    // These stop the test when an encoder gives nothing; the cuts below subtract from the sizes
    // and need real data.
    ASSERT_FALSE(png.empty());
    ASSERT_FALSE(progressive.empty());
    ASSERT_FALSE(jpeg.empty());
    ASSERT_FALSE(tiff.empty());
    ASSERT_FALSE(webp.empty());
    // 30 and 31 sit on either side of the accepted trailing length: the 2 marker bytes and 30
    // others make 32 bytes from the end, and one more puts the marker out of reach.
    const std::string junk30(30, 'j'), junk31(31, 'j');
    // The real end chunk, put behind cut data so that the file ends as a complete PNG does.
    const std::string iend = png.substr(png.size() - 12);

    // `file` is the name to write and may disagree with `bytes`; the verdict must follow the
    // bytes.
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        ImageValidation expected;
    };
    // Rows that append an end marker to cut data satisfy the check of the file's end, so only
    // decoding can expose them. The 6/10 cuts are meant to land inside the scan: a JPEG of 1000
    // bytes would keep its first 600. The BigTIFF signature is built with an explicit length
    // because it contains zero bytes, at which a plain C string would end.
    const std::vector<Case> cases = {
        {"complete PNG", "a.png", png, ImageValidation::valid(W, H, "public.png")},
        {"PNG named otherwise", "a.dat", png, ImageValidation::valid(W, H, "public.png")},
        {"PNG cut before its end chunk", "b.png", cutPngBeforeEnd(png), ImageValidation::incomplete()},
        {"PNG with one byte appended", "c.png", png + "x", ImageValidation::incomplete()},
        {"PNG cut mid-data with an end chunk appended", "d.png", png.substr(0, png.size() / 2) + iend,
         ImageValidation::incomplete()},
        {"complete JPEG", "a.jpg", jpeg, ImageValidation::valid(W, H, "public.jpeg")},
        {"JPEG + 30 trailing bytes", "b.jpg", jpeg + junk30, ImageValidation::valid(W, H, "public.jpeg")},
        {"JPEG + 31 trailing bytes", "c.jpg", jpeg + junk31, ImageValidation::incomplete()},
        {"JPEG cut mid-scan with an end marker appended", "d.jpg", jpeg.substr(0, jpeg.size() * 6 / 10) + "\xFF\xD9",
         ImageValidation::incomplete()},
        {"JPEG cut mid-scan", "e.jpg", jpeg.substr(0, jpeg.size() * 6 / 10), ImageValidation::incomplete()},
        {"JPEG with 2 extraneous bytes before a marker", "g.jpg", withBytesBeforeScan(jpeg, std::string(2, '\0')),
         ImageValidation::valid(W, H, "public.jpeg")},
        {"JPEG with extraneous bytes, cut mid-scan with an end marker appended", "h.jpg",
         withBytesBeforeScan(jpeg, std::string(2, '\0')).substr(0, jpeg.size() * 6 / 10) + "\xFF\xD9",
         ImageValidation::incomplete()},
        {"progressive JPEG", "i.jpg", progressive, ImageValidation::valid(W, H, "public.jpeg")},
        {"progressive JPEG cut mid-scan with an end marker appended", "j.jpg",
         progressive.substr(0, progressive.size() * 6 / 10) + "\xFF\xD9", ImageValidation::incomplete()},
        {"PNG cut inside its header", "e.png", png.substr(0, 30), ImageValidation::incomplete()},
        {"PNG with only its signature", "f.png", png.substr(0, 8), ImageValidation::incomplete()},
        {"JPEG cut before its frame header", "f.jpg", jpeg.substr(0, 20), ImageValidation::incomplete()},
        {"TIFF without an end marker test", "a.tif", tiff, ImageValidation::valid(W, H, "public.tiff")},
        {"TIFF cut in half", "b.tif", tiff.substr(0, tiff.size() / 2), ImageValidation::incomplete()},
        {"big-endian BigTIFF with only its signature", "c.tif", std::string("MM\0+\0\x08\0\0", 8),
         ImageValidation::incomplete()},
        {"three bytes of a TIFF signature", "d.tif", std::string("II*", 3), ImageValidation::notAnImage()},
        {"WebP", "a.webp", webp, ImageValidation::valid(W, H, "org.webmproject.webp")},
        {"WebP cut in half", "b.webp", webp.substr(0, webp.size() / 2), ImageValidation::incomplete()},
        {"text named like an image", "notes.png", "just some text\n", ImageValidation::notAnImage()},
        {"SVG", "a.svg",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"><rect width=\"10\" "
         "height=\"10\"/></svg>",
         ImageValidation::notAnImage()},
        {"PDF", "a.pdf",
         "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj 2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj "
         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 10 10]>>endobj\ntrailer<</Root 1 0 R>>\n%%EOF\n",
         ImageValidation::notAnImage()},
        {"a well-formed image of a format we do not accept (PPM)", "a.ppm", test::encodedImage(".ppm", W, H),
         ImageValidation::notAnImage()},
        {"libvips' own format", "a.v", test::encodedImage(".v", W, H), ImageValidation::notAnImage()},
        {"CSV", "a.csv", "1,2,3\n4,5,6\n", ImageValidation::notAnImage()},
    };
    test::TempDir dir;
    for (const auto& c : cases) {
        // Each row has its own file name, so no case overwrites the file of another.
        const std::string path = dir.write(c.file, c.bytes);
        EXPECT_EQ(ImageFileValidator::validate(path), c.expected) << c.name;
    }
}

// A decoder failure must surface however libvips schedules its work: the
// same damaged files, validated again and again, are never valid.
TEST(ImageFileValidator, DamagedDataIsCaughtEveryTime) {
    const std::string png = test::encodedImage(".png", W, H);
    const std::string jpeg = test::encodedImage(".jpg", W, H);
    test::TempDir dir;
    // First half plus the genuine end chunk: the end looks complete while the pixel data in
    // between is missing.
    const std::string badPng = dir.write("bad.png", png.substr(0, png.size() / 2) + png.substr(png.size() - 12));
    const std::string badJpeg = dir.write("bad.jpg", jpeg.substr(0, jpeg.size() / 2) + "\xFF\xD9");
    for (int i = 0; i < 25; ++i) {
        // ASSERT ends the test at the first wrong round and prints its number, which tells a rare
        // failure from a constant one.
        ASSERT_EQ(ImageFileValidator::validate(badPng), ImageValidation::incomplete()) << i;
        ASSERT_EQ(ImageFileValidator::validate(badJpeg), ImageValidation::incomplete()) << i;
    }
}

TEST(ImageFileValidator, AnEmptyOrMissingFileIsNeverValid) {
    test::TempDir dir;
    // Only `valid` is ruled out; which of the other verdicts an empty or missing file gets is left
    // open.
    EXPECT_NE(ImageFileValidator::validate(dir.write("empty.png", "")).kind, ValidationKind::valid);
    EXPECT_NE(ImageFileValidator::validate(dir.file("missing.png")).kind, ValidationKind::valid);
}

TEST(ImageFileValidator, HeifFilesAreValidAsHeicOrAvif) {
    struct Case {
        const char* suffix;
        const char* type;
    };
    for (const Case& c : {Case{".heic", "public.heic"}, Case{".avif", "public.avif"}}) {
        // Small: HEVC and AV1 encoders are slow. HEIC is an output format of
        // the conversions, so its encoder is part of what the program needs.
        const std::string bytes = test::encodedImage(c.suffix, 16, 8);
        // A build of the library without this encoder fails here with a clear message instead of
        // as a wrong verdict.
        ASSERT_FALSE(bytes.empty()) << "libheif here cannot write " << c.suffix;
        test::TempDir dir;
        EXPECT_EQ(ImageFileValidator::validate(dir.write(std::string("a") + c.suffix, bytes)),
                  ImageValidation::valid(16, 8, c.type))
            << c.suffix;
        // The cut copy goes under the name "b", so it shares no path with the complete file
        // validated just before.
        EXPECT_EQ(
            ImageFileValidator::validate(dir.write(std::string("b") + c.suffix, bytes.substr(0, bytes.size() / 2))),
            ImageValidation::incomplete())
            << c.suffix;
    }
}

TEST(ImageFileValidator, GifIsValid) {
    const std::string gif = test::encodedImage(".gif", W, H);
    ASSERT_FALSE(gif.empty()) << "libvips here cannot write GIF";
    test::TempDir dir;
    EXPECT_EQ(ImageFileValidator::validate(dir.write("a.gif", gif)),
              ImageValidation::valid(W, H, "com.compuserve.gif"));
    // The same GIF without its second half must come out as incomplete, not as a smaller valid
    // image.
    EXPECT_EQ(ImageFileValidator::validate(dir.write("half.gif", gif.substr(0, gif.size() / 2))),
              ImageValidation::incomplete());
}

// A few bytes may declare a frame of gigabytes. Such a file is refused by its
// header, before any pixel is decoded, and a frame within the pixel limit is
// decoded only where that fits the proof's memory budget.
TEST(ImageFileValidator, HeadersDeclaringHugeFramesCostBoundedMemory) {
    test::TempDir dir;
    const std::string gif = test::gifDeclaring(65535, 65535);
    // Guards the fixture: 65535 × 65535 declares about 4.29 billion pixels, and the case means
    // something only while the file itself stays tiny.
    ASSERT_EQ(gif.size(), 29u);
    struct Case {
        const char* name;
        std::string path;
        ImageValidation expected;
    };
    // The files are written while the table is built, so making them does not count towards the
    // growth measured below.
    const std::vector<Case> cases = {
        {"29-byte GIF of 65535 × 65535", dir.write("bomb.gif", gif), ImageValidation::notAnImage()},
        {"PNG header of 100,000 × 100,000", test::pngDeclaring(dir.file("bomb.png"), 100000, 100000),
         ImageValidation::notAnImage()},
        {"29-byte GIF of 16000 × 16000, within the limit", dir.write("big.gif", test::gifDeclaring(16000, 16000)),
         ImageValidation::valid(16000, 16000, "com.compuserve.gif")},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the messages of one file out of the count for the
        // next.
        test::LogCapture log;
        ImageValidation verdict;
        const std::int64_t grown = residentGrowthMb([&] { verdict = ImageFileValidator::validate(c.path); });
        EXPECT_EQ(verdict, c.expected) << c.name;
        // 16000 × 16000 is 256 million pixels, so even one byte per pixel would take some 244 MB.
        // The accepted GIF therefore stays under this bound only if its frame is not held whole in
        // memory.
        EXPECT_LT(grown, 200) << c.name << ": resident memory grew by " << grown << " MB";
        if (c.expected.kind == ValidationKind::notAnImage) {
            const auto lines = log.messages("capture");
            // Must be an ASSERT, since the next line reads lines[0]. The message has to name the
            // limit, which shows that the file was refused for its size and not as unknown data.
            ASSERT_EQ(lines.size(), 1u) << c.name;
            EXPECT_NE(lines[0].find("more than the limit"), std::string::npos) << lines[0];
        }
    }
}

// A name swapped for something that is not a regular file, or for a link, is
// refused without following it, and a FIFO never blocks the validator.
TEST(ImageFileValidator, NamesSwappedForLinksFifosOrFoldersAreNotImages) {
    test::TempDir dir;
    const std::string png = dir.write("real.png", test::encodedImage(".png", W, H));
    const std::string fifo = dir.file("fifo.png");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // One link leads to the FIFO and one to a good PNG, so following a link would show up either
    // as a blocked call or as a valid verdict.
    ASSERT_EQ(::symlink(fifo.c_str(), dir.file("link-to-fifo.png").c_str()), 0);
    ASSERT_EQ(::symlink(png.c_str(), dir.file("link-to-png.png").c_str()), 0);
    ASSERT_EQ(::mkdir(dir.file("folder.png").c_str(), 0700), 0);
    for (const char* name : {"fifo.png", "link-to-fifo.png", "link-to-png.png", "folder.png"}) {
        // Runs on its own thread so that a blocked open becomes a timeout here. The lambda
        // captures by reference, which holds because no path leaves this iteration before the task
        // has finished.
        auto verdict = std::async(std::launch::async, [&] { return ImageFileValidator::validate(dir.file(name)); });
        if (verdict.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << name << ": the validator blocked";
            // Release every open of the FIFO it blocks in (a writer that
            // comes and goes lets the open finish and the read end), so the
            // test can end.
            while (verdict.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
                // With O_NONBLOCK this open fails at once while no reader has the FIFO open, so
                // the helper cannot block in turn; the loop simply tries again.
                const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0) ::close(writer);
            }
            // The failure is already recorded. The future of std::async waits for its task when
            // destroyed, which is why the loop above had to release it first.
            continue;
        }
        EXPECT_EQ(verdict.get(), ImageValidation::notAnImage()) << name;
    }
    // The same PNG is valid under its own name, so the refusal above came from the link and not
    // from the content.
    EXPECT_EQ(ImageFileValidator::validate(png), ImageValidation::valid(W, H, "public.png"));
}

// Animations and multi-page files are judged by their first frame; one with
// more frames than the limit is refused before libvips walks them.
TEST(ImageFileValidator, AnimationsOverTheFrameLimitAreNotImages) {
    test::TempDir dir;
    // Three frames of 5 × 4. libvips stacks the pages of a file vertically when it loads them
    // together, which would give a height of 12; the verdict must report 4.
    for (const auto& [name, bytes] : test::framesInEachFormat(3, 5, 4)) {
        const ImageValidation verdict = ImageFileValidator::validate(dir.write(name, bytes));
        EXPECT_EQ(verdict.kind, ValidationKind::valid) << name;
        EXPECT_EQ(verdict.pixelWidth, 5) << name;
        EXPECT_EQ(verdict.pixelHeight, 4) << name;
    }
    // One above the maximum is the smallest count that has to be refused, so an off-by-one in the
    // limit shows here.
    for (const auto& [name, bytes] : test::framesInEachFormat(static_cast<int>(ImageFrames::maximumCount) + 1)) {
        test::LogCapture log;
        EXPECT_EQ(ImageFileValidator::validate(dir.write(name, bytes)), ImageValidation::notAnImage()) << name;
        // One message for each refused file: the refusal is neither silent nor reported twice.
        EXPECT_EQ(log.messages("capture").size(), 1u) << name;
    }
}

// A file polled again under the same name while it is being written must be
// judged by what it holds now, never by an earlier load of the same name.
TEST(ImageFileValidator, AFileValidatedAgainIsJudgedByItsCurrentContent) {
    const std::string png = test::encodedImage(".png", W, H);
    const std::string jpeg = test::encodedImage(".jpg", W, H);
    test::TempDir dir;
    const std::string path = dir.file("growing.png");
    // The steps are half a PNG, the whole PNG, half a JPEG, the whole JPEG, then text. Each
    // expected verdict differs from the one before it, so a result kept from an earlier load fails
    // at the next step. The name ends in .png throughout, while the type follows the content.
    dir.write("growing.png", png.substr(0, png.size() / 2));
    EXPECT_EQ(ImageFileValidator::validate(path).kind, ValidationKind::incomplete);
    dir.write("growing.png", png);
    EXPECT_EQ(ImageFileValidator::validate(path), ImageValidation::valid(W, H, "public.png"));
    dir.write("growing.png", jpeg.substr(0, jpeg.size() / 2));
    EXPECT_EQ(ImageFileValidator::validate(path).kind, ValidationKind::incomplete);
    dir.write("growing.png", jpeg);
    EXPECT_EQ(ImageFileValidator::validate(path), ImageValidation::valid(W, H, "public.jpeg"));
    dir.write("growing.png", "now text");
    EXPECT_EQ(ImageFileValidator::validate(path).kind, ValidationKind::notAnImage);
}

TEST(ImageFileValidator, AFileThatMayNotBeReadIsUnreadableWhateverItHoldsAsUser) {
    // Root can read a file whatever its mode bits say, so chmod 0 would not lock it out.
    TAVRELO_REQUIRE_UNPRIVILEGED();
    test::TempDir dir;
    // An image and plain text must give the same verdict, because the content cannot be known. The
    // file is removed after each round: an unprivileged user could not open the locked one for
    // writing again.
    for (const std::string& bytes : {test::encodedImage(".png", W, H), std::string("text")}) {
        const std::string path = dir.write("locked.png", bytes);
        ASSERT_EQ(::chmod(path.c_str(), 0), 0);
        EXPECT_EQ(ImageFileValidator::validate(path), ImageValidation::unreadable());
        ::unlink(path.c_str());
    }
}

// Calls the two end-marker checks directly on raw bytes, without any image around them. A check
// may say yes to data that is no image at all, as it looks only at the end of the file.
TEST(ImageFileValidator, Trailers) {
    test::TempDir dir;
    struct Case {
        std::string bytes;
        bool png;
        bool jpeg;
    };
    // The explicit length keeps the four leading zero bytes, which would otherwise end the string
    // at once.
    const std::string iend("\0\0\0\0IEND\xAE\x42\x60\x82", 12);
    // The JPEG marker may have up to 30 bytes behind it, while the PNG chunk must be the very last
    // 12 bytes. The last row has a different length field and checksum and still passes, so only
    // the IEND type, at bytes 4 to 7 of those 12, decides.
    const std::vector<Case> cases = {
        {"", false, false},
        {"\xD9", false, false},
        {"\xFF\xD9", false, true},
        {"\xD9\xFF", false, false},
        {"\xFF\xD9" + std::string(30, 'x'), false, true},
        {"\xFF\xD9" + std::string(31, 'x'), false, false},
        {std::string(100, 'x') + "\xFF\xD9" + std::string(30, 'x'), false, true},
        {iend, true, false},
        {"prefix" + iend, true, false},
        {iend.substr(1), false, false},
        {iend + "x", false, false},
        {std::string("\x01\x02\x03\x04IEND\0\0\0\0", 12), true, false},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const std::string path = dir.write("t" + std::to_string(i), cases[i].bytes);
        // Both checks run on every file, so a trailer of one format that satisfies the check of
        // the other is noticed too.
        EXPECT_EQ(ImageFileValidator::hasPNGTrailer(path), cases[i].png) << i;
        EXPECT_EQ(ImageFileValidator::hasJPEGTrailer(path), cases[i].jpeg) << i;
    }
    // A file that cannot be opened counts as having no trailer.
    EXPECT_FALSE(ImageFileValidator::hasPNGTrailer(dir.file("missing")));
    EXPECT_FALSE(ImageFileValidator::hasJPEGTrailer(dir.file("missing")));
}

// The loader name alone picks the type, except for heifload, which reads both HEIC and AVIF and
// needs the av1 flag to tell them apart. Names outside the accepted formats give nullopt, even
// where libvips itself could load the file, and so does an empty name.
TEST(ImageFileValidator, LoaderTypeTable) {
    struct Case {
        const char* loader;
        bool av1;
        std::optional<std::string> type;
    };
    const std::vector<Case> cases = {
        {"pngload", false, "public.png"},
        {"pngload_source", false, "public.png"},
        {"jpegload", false, "public.jpeg"},
        {"heifload", false, "public.heic"},
        {"heifload", true, "public.avif"},
        {"tiffload", false, "public.tiff"},
        {"gifload", false, "com.compuserve.gif"},
        {"webpload", false, "org.webmproject.webp"},
        {"magickload", false, std::nullopt},
        {"pdfload", false, std::nullopt},
        {"svgload", false, std::nullopt},
        {"vipsload", false, std::nullopt},
        {"matrixload", false, std::nullopt},
        {"csvload", false, std::nullopt},
        {"", false, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ImageFileValidator::typeIdentifierForLoader(c.loader, c.av1), c.type) << c.loader;
}

} // namespace
