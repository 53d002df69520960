#pragma once
// A folder of mixed files for runs over real files: in/wide.png 2400 × 1600
// half-transparent, in/photo.jpg 1200 × 900 with orientation 6, in/sub/
// small.webp 300 × 200, in/notimage.png holding text, in/.hidden.png and
// in/notes.txt; with the originals' bytes, to check that none changed.

#include "ImageProcessing/VipsRuntime.h"
#include "support/ImageFixtures.h"
#include "support/TempDir.h"

#include <filesystem>
#include <map>
#include <string>

namespace tavrelo::test {

struct MixedFolder {
    std::string in;
    /// Every regular file's bytes, by its path below `in`.
    std::map<std::string, std::string> originals;

    /// Makes the folder "in" in `dir`.
    explicit MixedFolder(const TempDir& dir) : in(dir.file("in")) {
        VipsRuntime::ensureInitialized();
        std::filesystem::create_directories(in + "/sub");
        solid(2400, 1600, {200, 30, 30, 128}).pngsave((in + "/wide.png").c_str());
        {
            vips::VImage photo = solid(1200, 900, {0, 0, 0}).insert(solid(600, 900, {255, 255, 255}), 0, 0);
            const std::string exif = exifBlock(6, 1200, 900);
            vips_image_set_blob_copy(photo.get_image(), VIPS_META_EXIF_NAME, exif.data(), exif.size());
            photo.set(VIPS_META_ORIENTATION, 6);
            photo.jpegsave((in + "/photo.jpg").c_str());
        }
        dir.write("in/notimage.png", "not an image at all");
        solid(300, 200, {1, 2, 3}).webpsave((in + "/sub/small.webp").c_str());
        solid(10, 10, {1, 2, 3}).pngsave((in + "/.hidden.png").c_str());
        dir.write("in/notes.txt", "notes");
        for (const auto& e : std::filesystem::recursive_directory_iterator(in))
            if (e.is_regular_file())
                originals[std::filesystem::relative(e.path(), in).string()] = readFile(e.path().string());
    }

    /// The names of the originals whose bytes changed.
    std::vector<std::string> changed() const {
        std::vector<std::string> out;
        for (const auto& [name, bytes] : originals)
            if (readFile(in + "/" + name) != bytes) out.push_back(name);
        return out;
    }
};

} // namespace tavrelo::test
