#pragma once
// The pure rules of the editor's exports: which format a chosen file name
// asks for and where it is written, what the save dialog offers and proposes.

#include "ImageProcessing/ImageFormat.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QImage>

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tavrelo::app::EditorExport {

/// Where and how a saved image is written.
struct SaveTarget {
    ImageFormat format = ImageFormat::png;
    std::string path;
    /// Off only where the name had no format of its own: nothing is replaced then.
    bool overwrite = true;
    friend bool operator==(const SaveTarget&, const SaveTarget&) = default;
};

/// The format of the chosen file's lower-cased extension ("jpg" and "jpeg"
/// are JPEG, "tif" and "tiff" TIFF). Any other extension, or none, gives a PNG
/// under the chosen name plus ".png", written without replacing anything, so
/// the file's format always matches its name.
SaveTarget saveTarget(const std::string& chosenPath);

/// Quality of every export encoding (used by JPEG, WebP and HEIC).
inline constexpr double quality = 0.9;

/// `image` encoded in each of `formats`, converted for the encoder once; a
/// format not in `encodable`, or one that fails, gives nothing. Any thread.
std::vector<std::optional<std::string>> encode(const QImage& image, const std::vector<ImageFormat>& formats,
                                               const std::set<ImageFormat>& encodable);

/// What a copy puts on the clipboard: the PNG, and the TIFF where it encodes
/// (an empty array when not).
struct ClipboardImage {
    QByteArray png;
    QByteArray tiff;
};

/// `image` encoded as PNG and TIFF into the arrays the clipboard takes; the
/// encoder's own buffers are freed before it returns. Any thread.
ClipboardImage clipboardImage(const QImage& image, const std::set<ImageFormat>& encodable);

/// The capture file's name without its extension.
std::string baseName(std::string_view path);

/// "PNG image (*.png)", "JPEG image (*.jpg *.jpeg)", "HEIC image (*.heic)":
/// those of the three that `encodable` holds, in that order.
QStringList saveNameFilters(const std::set<ImageFormat>& encodable);

/// The name the save dialog proposes: "shot edited.png" for "shot".
QString proposedSaveName(const std::string& baseName);

} // namespace tavrelo::app::EditorExport
