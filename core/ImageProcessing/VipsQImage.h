#pragma once
// The one place where decoded images change between their two forms: libvips
// images (engine, loader, validator) and QImage with its QColorSpace (renderer,
// recognition, editor). Band order, alpha (libvips keeps it straight, painting
// wants it premultiplied) and the colour profile are handled here only.

#include <QImage>

#include <vips/vips8>

namespace tavrelo {

/// 8-bit RGBA (straight alpha) or RGBX (no alpha) pixels. An RGB image keeps
/// its colour profile as the QImage's colour space; other colour models (grey,
/// CMYK, ...) are converted to sRGB, through their profile when they carry one.
/// Throws vips::VError.
QImage toQImage(const vips::VImage& image);

/// Three bands (no alpha) or four (alpha, un-premultiplied), 8 bits, sRGB
/// interpretation, with the QImage's colour profile attached unless it is
/// sRGB. A null image gives an empty vips image. Throws vips::VError.
vips::VImage fromQImage(const QImage& image);

} // namespace tavrelo
