#include "ImageProcessing/VipsFiles.h"

#include "ImageProcessing/VipsRuntime.h"

#include <new>

#include <sys/mman.h>

namespace tavrelo {

using vips::VImage;

namespace {

void requireRuntime() {
    if (!VipsRuntime::ensureInitialized()) throw vips::VError("libvips is not available");
}

void requireAcceptedLoader(const VImage& image) {
    if (image.get_typeof("vips-loader") == 0 || !VipsRuntime::isAllowedLoader(image.get_string("vips-loader")))
        throw vips::VError("not an accepted image format");
}

} // namespace

VImage openImageFile(const std::string& path, VipsAccess access) {
    requireRuntime();
    const vips::VSource source = vips::VSource::new_from_file(path.c_str());
    // The loader is chosen here and called by name: libvips' own
    // open-by-source helper loses its options when the file is no image.
    const char* loader = vips_foreign_find_load_source(source.get_source());
    const char* nickname = loader ? vips_nickname_find(g_type_from_name(loader)) : nullptr;
    if (!nickname || !VipsRuntime::isAllowedLoader(nickname)) throw vips::VError("not an accepted image format");
    VImage image;
    VImage::call(loader, VImage::option()->set("source", source)->set("out", &image)->set("access", access));
    requireAcceptedLoader(image);
    return image;
}

VImage openImageHeader(const std::string& path) {
    return openImageFile(path, VIPS_ACCESS_SEQUENTIAL);
}

VImage thumbnailOfFile(const std::string& path, int maxSide) {
    requireRuntime();
    VImage image = VImage::thumbnail_source(vips::VSource::new_from_file(path.c_str()), maxSide,
                                            VImage::option()->set("height", maxSide)->set("size", VIPS_SIZE_DOWN));
    return image;
}

namespace {

struct MappedPixels {
    void* data;
    std::size_t size;
};

void unmapPixels(VipsImage*, MappedPixels* pixels) {
    ::munmap(pixels->data, pixels->size);
    delete pixels;
}

} // namespace

VImage computedInMemory(const VImage& image) {
    requireRuntime();
    const std::size_t size = VIPS_IMAGE_SIZEOF_IMAGE(image.get_image());
    if (size == 0) throw vips::VError("empty image");
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (data == MAP_FAILED) throw std::bad_alloc();
    // Only advice: without transparent huge pages the memory works the same.
    ::madvise(data, size, MADV_HUGEPAGE);
    VipsImage* out =
        vips_image_new_from_memory(data, size, image.width(), image.height(), image.bands(), image.format());
    if (!out) {
        ::munmap(data, size);
        throw vips::VError();
    }
    auto* mapping = new MappedPixels{data, size};
    g_signal_connect(out, "postclose", G_CALLBACK(unmapPixels), mapping);
    VImage result(out); // owns `out` from here on, and with it the mapping
    if (vips_image_write(image.get_image(), out) != 0) throw vips::VError();
    return result;
}

int orientationOf(const VImage& image) {
    if (image.get_typeof(VIPS_META_ORIENTATION) == 0) return 1;
    const int value = image.get_int(VIPS_META_ORIENTATION);
    return value >= 1 && value <= 8 ? value : 1;
}

std::optional<std::string> blobField(const VImage& image, const char* field) {
    if (image.get_typeof(field) == 0) return std::nullopt;
    size_t size = 0;
    const void* data = image.get_blob(field, &size);
    if (!data || size == 0) return std::nullopt;
    return std::string(static_cast<const char*>(data), size);
}

} // namespace tavrelo
