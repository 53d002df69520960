#include "ImageProcessing/ExifEditing.h"

#include <libexif/exif-data.h>

#include <cstdlib>
#include <memory>

namespace tavrelo {

namespace {

struct ExifDataDeleter {
    void operator()(ExifData* d) const { exif_data_unref(d); }
};

void removeTag(ExifContent* content, ExifTag tag) {
    if (ExifEntry* e = exif_content_get_entry(content, tag)) exif_content_remove_entry(content, e);
}

void setOrientationUp(ExifData* data) {
    ExifContent* ifd0 = data->ifd[EXIF_IFD_0];
    ExifEntry* entry = exif_content_get_entry(ifd0, EXIF_TAG_ORIENTATION);
    if (!entry) {
        entry = exif_entry_new();
        if (!entry) return;
        exif_content_add_entry(ifd0, entry);
        exif_entry_initialize(entry, EXIF_TAG_ORIENTATION);
        exif_entry_unref(entry);
    }
    if (entry->format == EXIF_FORMAT_SHORT && entry->components == 1 && entry->data)
        exif_set_short(entry->data, exif_data_get_byte_order(data), 1);
}

} // namespace

std::optional<std::string> exifForConvertedImage(std::string_view sourceExif) {
    std::unique_ptr<ExifData, ExifDataDeleter> data(exif_data_new());
    if (!data) return std::nullopt;
    // Keep what the source holds as it is: no entries added "to follow the
    // specification" (it would add pixel dimensions back), unknown tags kept.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(sourceExif.data()),
                        static_cast<unsigned int>(sourceExif.size()));
    ExifContent* exifIfd = data->ifd[EXIF_IFD_EXIF];
    if (!data->ifd[EXIF_IFD_0] || !exifIfd) return std::nullopt;
    if (data->ifd[EXIF_IFD_0]->count == 0 && exifIfd->count == 0 && data->ifd[EXIF_IFD_GPS]->count == 0)
        return std::nullopt;

    removeTag(exifIfd, EXIF_TAG_PIXEL_X_DIMENSION);
    removeTag(exifIfd, EXIF_TAG_PIXEL_Y_DIMENSION);
    removeTag(exifIfd, EXIF_TAG_MAKER_NOTE);
    ExifContent* ifd1 = data->ifd[EXIF_IFD_1];
    while (ifd1 && ifd1->count > 0) exif_content_remove_entry(ifd1, ifd1->entries[0]);
    if (data->data) {
        // The thumbnail's bytes belong to the ExifData and are freed with it
        // by the library's own allocator, which is malloc by default.
        std::free(data->data);
        data->data = nullptr;
        data->size = 0;
    }
    setOrientationUp(data.get());

    unsigned char* bytes = nullptr;
    unsigned int size = 0;
    exif_data_save_data(data.get(), &bytes, &size);
    if (!bytes || size == 0) return std::nullopt;
    std::string out(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return out;
}

} // namespace tavrelo
