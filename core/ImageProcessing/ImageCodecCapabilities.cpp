/*
 * Works out which formats libvips can load and save in this process. The probe looks up each
 * codec's operations by name, adds a trial encode for savers, and reports type identifiers; a
 * second step turns those lists into format sets. The two steps are separate, so the membership
 * rule also works on lists that no probe made. The combined answer is computed on first use and
 * then shared.
 */
#include "ImageProcessing/ImageCodecCapabilities.h"

#include "ImageProcessing/VipsEncoding.h"
#include "ImageProcessing/VipsRuntime.h"

#include <vips/vips8>

#include <algorithm>
#include <array>

namespace tavrelo {

namespace {

struct Codec {
    ImageFormat format;
    const char* loader;
    const char* saver;
};

constexpr std::array<Codec, 5> kCodecs{{
    {ImageFormat::png, "pngload", "pngsave_buffer"},
    {ImageFormat::jpeg, "jpegload", "jpegsave_buffer"},
    {ImageFormat::webp, "webpload", "webpsave_buffer"},
    {ImageFormat::heic, "heifload", "heifsave_buffer"},
    {ImageFormat::tiff, "tiffload", "tiffsave_buffer"},
}};

bool operationExists(const char* nickname) {
    // libvips gives type 0 when no operation is registered under the nickname.
    return vips_type_find("VipsOperation", nickname) != 0;
}

/// Encodes a 16 x 16 RGBA image with the format's saver; true when it gave bytes.
bool trialEncodeSucceeds(ImageFormat format) {
    try {
        // The image is tagged sRGB so that the fourth band counts as alpha.
        const vips::VImage tiny = vips::VImage::black(16, 16, vips::VImage::option()->set("bands", 4))
                                      .copy(vips::VImage::option()->set("interpretation", VIPS_INTERPRETATION_sRGB))
                                      .cast(VIPS_FORMAT_UCHAR);
        return !vipsSaveToBuffer(tiny, format, std::nullopt).empty();
    } catch (const vips::VError&) {
        // The libvips error buffer keeps its text until cleared, so this failure would otherwise
        // show up in a later error message.
        vips_error_clear();
        return false;
    }
}

} // namespace

CodecIdentifierLists ImageCodecCapabilities::probeVips() {
    // Both lists are absent here, whereas a working libvips without codecs gives lists that are
    // present but empty; both end as empty sets.
    if (!VipsRuntime::ensureInitialized()) return {};
    CodecIdentifierLists lists{std::vector<std::string>{}, std::vector<std::string>{}};
    for (const auto& codec : kCodecs) {
        if (operationExists(codec.loader)) lists.readable->emplace_back(typeIdentifier(codec.format));
        // The trial runs only when the saver exists.
        if (operationExists(codec.saver) && trialEncodeSucceeds(codec.format))
            lists.writable->emplace_back(typeIdentifier(codec.format));
    }
    return lists;
}

ImageCodecCapabilities ImageCodecCapabilities::fromIdentifierLists(const CodecIdentifierLists& lists) {
    auto members = [](const std::optional<std::vector<std::string>>& list) {
        std::set<ImageFormat> out;
        if (!list) return out;
        for (ImageFormat f : kAllImageFormats)
            if (std::find(list->begin(), list->end(), typeIdentifier(f)) != list->end()) out.insert(f);
        return out;
    };
    return {members(lists.readable), members(lists.writable)};
}

const ImageCodecCapabilities& ImageCodecCapabilities::current() {
    // The codec libraries cannot change while the process runs; the HEIF
    // trial encode alone starts an HEVC encoder, so it runs once.
    static const ImageCodecCapabilities probed = fromIdentifierLists(probeVips());
    return probed;
}

} // namespace tavrelo
