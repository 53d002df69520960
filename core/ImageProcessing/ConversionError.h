#pragma once
// Why one conversion failed. It carries no message: callers map each case to
// their own text.

#include "ImageProcessing/ImageFormat.h"

namespace tavrelo {

class ConversionError {
public:
    enum class Kind {
        unsupportedOutputFormat,     ///< payload: the format
        dimensionsExceedFormatLimit, ///< payload: the format
        unreadableInput,
        unsupportedInputFormat, ///< an image format the program does not read (BMP, SVG, ...)
        encodingFailed,
        destinationNotWritable,
        imageTooLarge,
        cancelled,
    };

    static ConversionError unsupportedOutputFormat(ImageFormat f) { return {Kind::unsupportedOutputFormat, f}; }
    static ConversionError dimensionsExceedFormatLimit(ImageFormat f) { return {Kind::dimensionsExceedFormatLimit, f}; }
    static ConversionError unreadableInput() { return {Kind::unreadableInput}; }
    static ConversionError unsupportedInputFormat() { return {Kind::unsupportedInputFormat}; }
    static ConversionError encodingFailed() { return {Kind::encodingFailed}; }
    static ConversionError destinationNotWritable() { return {Kind::destinationNotWritable}; }
    static ConversionError imageTooLarge() { return {Kind::imageTooLarge}; }
    static ConversionError cancelled() { return {Kind::cancelled}; }

    Kind kind() const { return kind_; }
    bool hasFormat() const {
        return kind_ == Kind::unsupportedOutputFormat || kind_ == Kind::dimensionsExceedFormatLimit;
    }
    /// The payload of the two cases that carry one.
    ImageFormat format() const { return format_; }

    /// Same case and, where there is one, the same format.
    friend bool operator==(const ConversionError& a, const ConversionError& b) {
        return a.kind_ == b.kind_ && (!a.hasFormat() || a.format_ == b.format_);
    }

private:
    ConversionError(Kind kind, ImageFormat format = ImageFormat::png) : kind_(kind), format_(format) {}
    Kind kind_;
    ImageFormat format_;
};

/// The case name ("unreadableInput", "unsupportedOutputFormat(webp)", ...), for
/// logs and tools.
std::string describe(const ConversionError& error);

} // namespace tavrelo
