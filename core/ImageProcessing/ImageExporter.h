#pragma once
// Encodes an edited image into the bytes of a file format, lays transparent
// images onto an opaque background, and writes bytes to disk, replacing a file
// or under a new name.

#include "Foundation/Expected.h"
#include "ImageProcessing/ImageCodecCapabilities.h"
#include "ImageProcessing/ImageFormat.h"
#include "Models/RGBAColor.h"

#include <QImage>

#include <vips/vips8>

#include <optional>
#include <string>
#include <string_view>

namespace tavrelo {

class ImageExportError {
public:
    enum class Kind { unsupportedFormat, encodingFailed, writeFailed };

    static ImageExportError unsupportedFormat(ImageFormat f) { return {Kind::unsupportedFormat, f}; }
    static ImageExportError encodingFailed() { return {Kind::encodingFailed}; }
    static ImageExportError writeFailed() { return {Kind::writeFailed}; }

    Kind kind() const { return kind_; }
    ImageFormat format() const { return format_; }

    friend bool operator==(const ImageExportError& a, const ImageExportError& b) {
        return a.kind_ == b.kind_ && (a.kind_ != Kind::unsupportedFormat || a.format_ == b.format_);
    }

private:
    ImageExportError(Kind kind, ImageFormat format = ImageFormat::png) : kind_(kind), format_(format) {}
    Kind kind_;
    ImageFormat format_;
};

struct ImageExporter {
    /// The format's bytes. Refuses a format this machine cannot write (the
    /// process's one probe, ImageCodecCapabilities::current()); JPEG gets transparent areas laid onto white; no
    /// metadata is written, only the image's own colour profile. The encoder
    /// reads the QImage's own pixels; a caller that moves its only reference
    /// in spares the one copy a premultiplied image would otherwise need.
    /// Memory that cannot be had is encodingFailed.
    static Expected<std::string, ImageExportError> encode(QImage image, ImageFormat format, double quality);
    static Expected<std::string, ImageExportError> encode(const vips::VImage& image, ImageFormat format,
                                                          double quality);
    /// The same, checked against the given capabilities instead of the process's probe.
    static Expected<std::string, ImageExportError> encode(const vips::VImage& image, ImageFormat format, double quality,
                                                          const ImageCodecCapabilities& capabilities);

    /// The quality handed to the format's encoder: the clamped quality for
    /// jpeg, webp and heic; none for png and tiff, which ignore it.
    static std::optional<double> encoderQuality(ImageFormat format, double quality);

    /// With overwrite: replaces `destination` atomically (a replaced file keeps
    /// its permissions) and returns `destination`. Without: stores the bytes
    /// under `destination` or its first free numbered variant, never replacing
    /// anything, and returns the path used. Any failure: writeFailed, with no
    /// temporary file left behind.
    static Expected<std::string, ImageExportError> write(std::string_view bytes, const std::string& destination,
                                                         bool overwrite);

    /// An opaque copy of the image laid onto the background. The background's
    /// alpha scales its colour (drawing it onto the zero-filled bitmap leaves
    /// r·a, g·a, b·a). Grey and other colour models are laid out in sRGB.
    /// Nothing when libvips fails.
    static std::optional<vips::VImage> flattenAlpha(const vips::VImage& image, const RGBAColor& background);
};

} // namespace tavrelo
