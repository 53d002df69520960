#pragma once
// The one place where decoded images change between their two forms: libvips
// images (engine, loader, validator) and QImage with its QColorSpace (renderer,
// recognition, editor). Band order, alpha (libvips keeps it straight, painting
// wants it premultiplied) and the colour profile are handled here only.

#include <QImage>

#include <vips/vips8>

#include <stop_token>

namespace tavrelo {

/// 8-bit RGBA (straight alpha) or RGBX (no alpha) pixels. An RGB image keeps
/// its colour profile as the QImage's colour space; other colour models (grey,
/// CMYK, ...) are converted to sRGB, through their profile when they carry one.
/// A lazy image (a file not decoded yet) is computed straight into the
/// QImage's pixels: the result is the only full-size copy made; `stop` ends
/// that computation between strips. Throws vips::VError (also when stopped),
/// and std::bad_alloc when the QImage's pixels cannot be had.
QImage toQImage(const vips::VImage& image, std::stop_token stop = {});

/// Three bands (no alpha) or four (alpha, un-premultiplied), 8 bits, sRGB
/// interpretation, with the QImage's colour profile attached unless it is
/// sRGB. A null image gives an empty vips image. The result reads the
/// QImage's own pixels and keeps them alive; only a conversion to 8-bit RGBA
/// or RGBX copies them, and not even that when the caller moves its only
/// reference in (premultiplied pixels are then un-premultiplied in place).
/// Throws vips::VError, and std::bad_alloc when a needed copy cannot be had.
vips::VImage fromQImage(QImage image);

} // namespace tavrelo
