/*
 * Turns a conversion error into its case name, with the format's raw value in brackets for the two
 * cases that carry one. For the others format() holds just the constructor's default, so it is
 * left out.
 */
#include "ImageProcessing/ConversionError.h"

#include <string>

namespace tavrelo {

std::string describe(const ConversionError& error) {
    using K = ConversionError::Kind;
    switch (error.kind()) {
    case K::unsupportedOutputFormat: return "unsupportedOutputFormat(" + std::string(rawValue(error.format())) + ")";
    case K::dimensionsExceedFormatLimit:
        return "dimensionsExceedFormatLimit(" + std::string(rawValue(error.format())) + ")";
    case K::unreadableInput: return "unreadableInput";
    case K::unsupportedInputFormat: return "unsupportedInputFormat";
    case K::encodingFailed: return "encodingFailed";
    case K::destinationNotWritable: return "destinationNotWritable";
    case K::imageTooLarge: return "imageTooLarge";
    case K::cancelled: return "cancelled";
    }
    // Reached only with a value outside the enumeration.
    return "encodingFailed";
}

} // namespace tavrelo
