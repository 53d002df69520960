/*
 * Checks the process-wide state that VipsRuntime gives libvips: a start that is safe from many
 * threads, the modules loaded, the loaders accepted, the threads shared between pipelines and
 * where warnings go. Tests that run libvips operations call ensureInitialized first, while the
 * table tests only ask VipsRuntime's own functions. Because a start cannot be repeated within one
 * process, the module test runs itself again in a child process.
 */
#include "ImageProcessing/VipsRuntime.h"

#include "ImageProcessing/JpegSegments.h"
#include "support/ImageFixtures.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>
#include <vips/vips8>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace tavrelo;
using vips::VImage;

namespace {

TEST(VipsRuntime, InitialisesOnceFromManyThreadsAtOnce) {
    std::vector<std::thread> threads;
    // Each thread writes its own int, which needs no lock; a vector<bool> packs its elements into
    // shared bytes, so the same writes would race.
    std::vector<int> results(8, 0);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&results, i] { results[i] = VipsRuntime::ensureInitialized() ? 1 : 0; });
    for (auto& t : threads) t.join();
    for (int r : results) EXPECT_EQ(r, 1);
    EXPECT_EQ(vips_cache_get_max(), 0) << "the operation cache stays off";
}

// libvips loads every module in its folder while starting; only the HEIF
// module is wanted, and HEIC stays readable and writable.
TEST(VipsRuntime, StartsWithTheHeifModuleAlone) {
    // The variable marks the child, which would otherwise start another child without end. The
    // path names this process by number, since "self" would mean the shell that std::system
    // starts.
    if (!std::getenv("TAVRELO_VIPS_FRESH_PROCESS")) {
        // What starting loaded shows only in a process where VipsRuntime
        // started libvips, before any other call: run this test in one.
        const std::string command = "TAVRELO_VIPS_FRESH_PROCESS=1 /proc/" + std::to_string(::getpid()) +
                                    "/exe --gtest_filter=VipsRuntime.StartsWithTheHeifModuleAlone";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return;
    }
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    for (const char* op : {"heifload_source", "heifsave_buffer"})
        EXPECT_NE(vips_type_find("VipsOperation", op), 0u) << op;
    for (const char* op : {"magickload", "pdfload", "openslideload", "jxlload"})
        EXPECT_EQ(vips_type_find("VipsOperation", op), 0u) << op;
    // A mapped line passes when it lies outside the modules folder or names the HEIF module, so
    // another module left mapped fails here even if it registered no operation listed above.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        EXPECT_TRUE(line.find("vips-modules") == std::string::npos || line.find("vips-heif.so") != std::string::npos)
            << line;

    // Adding a constant turns the 8-bit image into float, hence the cast back before saving.
    const VImage pixel = VImage::black(16, 8, VImage::option()->set("bands", 3)) + 100;
    void* data = nullptr;
    size_t size = 0;
    pixel.cast(VIPS_FORMAT_UCHAR).write_to_buffer(".heic", &data, &size);
    const VImage back = VImage::new_from_buffer(data, size, "");
    EXPECT_EQ(back.width(), 16);
    EXPECT_EQ(std::string(back.get_string("vips-loader")), "heifload_buffer");
    // The loaded image reads from this buffer without owning it, so it is freed only after the
    // last use of that image.
    g_free(data);
}

TEST(VipsRuntime, AllowedLoaderTable) {
    struct Case {
        const char* name;
        bool allowed;
    };
    // A name may carry one "_buffer" or "_source" ending, and the rest must match exactly, case
    // included: "pngload_buffer" passes, "pngload_buffer_buffer" does not.
    const std::vector<Case> cases = {
        {"pngload", true},
        {"pngload_buffer", true},
        {"pngload_source", true},
        {"jpegload", true},
        {"webpload", true},
        {"heifload_buffer", true},
        {"tiffload", true},
        {"gifload_source", true},
        {"magickload", false},
        {"magickload_buffer", false},
        {"pdfload", false},
        {"svgload", false},
        {"ppmload", false},
        {"csvload", false},
        {"matrixload", false},
        {"vipsload", false},
        {"PNGLOAD", false},
        {"pngload_base", false},
        {"", false},
        {"_buffer", false},
        {"pngload_buffer_buffer", false},
    };
    for (const auto& c : cases) EXPECT_EQ(VipsRuntime::isAllowedLoader(c.name), c.allowed) << c.name;
    EXPECT_EQ(VipsRuntime::allowedLoaders(),
              (std::vector<std::string>{"pngload", "jpegload", "webpload", "heifload", "tiffload", "gifload"}));
}

// Files whose content names a loader we do not accept must not decode, however
// well-formed they are; the accepted formats still do.
TEST(VipsRuntime, RefusesEveryLoaderOutsideTheAcceptedFormats) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    test::TempDir dir;
    const std::string ppm = dir.write("tiny.ppm", std::string("P6\n2 2\n255\n") + std::string(12, '\x7f'));
    const std::string csv = dir.write("tiny.csv", "1,2\n3,4\n");
    const std::string matrix = dir.write("tiny.mat", "2 2\n1 2\n3 4\n");
    const std::string svg =
        dir.write("tiny.svg",
                  R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"><rect width="4" height="4"/></svg>)");
    for (const auto& path : {ppm, csv, matrix, svg}) {
        EXPECT_THROW(VImage::new_from_file(path.c_str()), vips::VError) << path;
        // The finder returns a class name, or null when no loader fits; vips_nickname_find turns
        // it into the operation name that isAllowedLoader expects.
        const char* found = vips_foreign_find_load(path.c_str());
        EXPECT_TRUE(found == nullptr || !VipsRuntime::isAllowedLoader(vips_nickname_find(g_type_from_name(found))))
            << path;
        // libvips appends failures to one error buffer, so it is emptied before the next file.
        vips_error_clear();
    }

    // The control: an accepted format still loads under the same settings.
    const std::string png = dir.file("ok.png");
    VImage::black(3, 2).write_to_file(png.c_str());
    const VImage loaded = VImage::new_from_file(png.c_str());
    EXPECT_EQ(loaded.width(), 3);
    EXPECT_TRUE(VipsRuntime::isAllowedLoader(loaded.get_string("vips-loader")));
    EXPECT_TRUE(
        VipsRuntime::isAllowedLoader(vips_nickname_find(g_type_from_name(vips_foreign_find_load(png.c_str())))));
}

TEST(VipsRuntime, ThreadShareTable) {
    struct Case {
        int cores, pipelines, share;
    };
    // The share is cores divided by pipelines, rounded down and at least 1: 8 over 3 gives 2, and
    // 8 over 20 gives 1. Zero pipelines count as one.
    for (const auto& c : std::vector<Case>{
             {8, 1, 8}, {8, 2, 4}, {8, 3, 2}, {8, 4, 2}, {8, 8, 1}, {8, 20, 1}, {1, 4, 1}, {8, 0, 8}, {0, 0, 1}})
        EXPECT_EQ(VipsRuntime::threadShare(c.cores, c.pipelines), c.share) << c.cores << "/" << c.pipelines;
}

TEST(VipsRuntime, ParallelPipelinesShareTheThreadsAndGiveThemBackWhenDone) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    const int own = VipsRuntime::threadsPerPipeline();
    {
        VipsRuntime::ParallelPipelines batch(2);
        EXPECT_EQ(VipsRuntime::threadsPerPipeline(), VipsRuntime::threadShare(own, 2));
        {
            VipsRuntime::ParallelPipelines another(3);
            // Live batches add up, 2 + 3 = 5 pipelines: with 8 threads of its own, a pipeline's
            // share goes from 4 to 1, then back to 4 when the inner batch ends.
            EXPECT_EQ(VipsRuntime::threadsPerPipeline(), VipsRuntime::threadShare(own, 5));
        }
        EXPECT_EQ(VipsRuntime::threadsPerPipeline(), VipsRuntime::threadShare(own, 2));
    }
    EXPECT_EQ(VipsRuntime::threadsPerPipeline(), own);
}

/// What the process writes to its standard error while this lives.
class StderrCapture {
public:
    // Works on the descriptor rather than the stream, so output from C libraries is caught too.
    // The original descriptor is duplicated before dup2 replaces it, or it could not be put back.
    StderrCapture() : file_(std::tmpfile()), saved_(::dup(STDERR_FILENO)) {
        std::fflush(stderr);
        if (file_) ::dup2(::fileno(file_), STDERR_FILENO);
    }
    ~StderrCapture() {
        restore();
        if (file_) std::fclose(file_);
    }
    // A copy would close the same file and descriptor a second time.
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    /// Ends the capture; what was written.
    std::string take() {
        // Restoring first flushes pending text into the file, so the read below sees all of it.
        restore();
        std::string out;
        if (!file_) return out;
        // The redirected descriptor shares its position with this file, which therefore stands at
        // the end of what was written.
        std::rewind(file_);
        char buffer[512];
        while (const std::size_t n = std::fread(buffer, 1, sizeof buffer, file_)) out.append(buffer, n);
        return out;
    }

private:
    void restore() {
        // Makes a second call harmless: the destructor runs this again after take().
        if (saved_ < 0) return;
        // Must come before dup2, while the descriptor still leads to the temporary file.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }
    // Null when no temporary file could be made; nothing is redirected then and take() returns an
    // empty string.
    std::FILE* file_;
    // The duplicate of the original standard error, or -1 once it has been put back.
    int saved_;
};

// libvips warns about a resolution unit it does not know while it reads a
// JPEG's header; the warning reaches the conversion log at debug level and
// nothing reaches the terminal.
TEST(VipsRuntime, LibvipsWarningsGoToTheConversionLogAtDebugLevel) {
    ASSERT_TRUE(VipsRuntime::ensureInitialized());
    VipsBlob* blob = test::solid(8, 6, {200, 40, 40}).jpegsave_buffer();
    size_t size = 0;
    const auto* bytes = static_cast<const char*>(vips_blob_get(blob, &size));
    // Copied because the blob owns its bytes and is released on the next line.
    const std::string plain(bytes, size);
    vips_area_unref(VIPS_AREA(blob));
    const std::string warning = "libvips: unknown EXIF resolution unit";

    // Unit 2 is the control that must log nothing; only 7 triggers the warning.
    for (const int unit : {2, 7}) {
        const auto tagged = jpeg::withMetadataSegments(plain, {test::exifResolution(unit), std::nullopt});
        ASSERT_TRUE(tagged) << unit;
        test::LogCapture log;
        StderrCapture terminal;
        const VImage header = VImage::new_from_buffer(tagged->data(), tagged->size(), "");
        EXPECT_EQ(header.width(), 8) << unit;
        const std::string written = terminal.take();

        const auto lines = log.lines();
        const bool logged = std::any_of(lines.begin(), lines.end(), [&](const test::LogLine& l) {
            return l.category == "conversion" && l.level == QtDebugMsg && l.message == warning;
        });
        EXPECT_EQ(logged, unit == 7) << unit;
        // Looks for the warning's own word, so unrelated output on standard error does not fail
        // the test.
        EXPECT_EQ(written.find("EXIF"), std::string::npos) << written;
    }
}

} // namespace
