#pragma once
// The verdict on one settled file of the watched folder.

#include <ostream>
#include <string>

namespace tavrelo {

struct ImageValidation {
    enum class Kind {
        /// A complete image: pixel size from its header and its type identifier.
        valid,
        /// An image of a known type that is not complete or not decodable yet.
        incomplete,
        /// Not an image, or not of a type we accept.
        notAnImage,
        /// This process may not read the file.
        unreadable,
    };

    Kind kind = Kind::notAnImage;
    int pixelWidth = 0;
    int pixelHeight = 0;
    std::string typeIdentifier;

    static ImageValidation valid(int width, int height, std::string typeIdentifier) {
        return ImageValidation{Kind::valid, width, height, std::move(typeIdentifier)};
    }
    static ImageValidation incomplete() { return ImageValidation{Kind::incomplete}; }
    static ImageValidation notAnImage() { return ImageValidation{Kind::notAnImage}; }
    static ImageValidation unreadable() { return ImageValidation{Kind::unreadable}; }

    friend bool operator==(const ImageValidation&, const ImageValidation&) = default;
};

/// For test output and logs.
inline std::ostream& operator<<(std::ostream& out, const ImageValidation& v) {
    switch (v.kind) {
    case ImageValidation::Kind::valid:
        return out << "valid(" << v.pixelWidth << "x" << v.pixelHeight << ", " << v.typeIdentifier << ")";
    case ImageValidation::Kind::incomplete: return out << "incomplete";
    case ImageValidation::Kind::notAnImage: return out << "notAnImage";
    case ImageValidation::Kind::unreadable: return out << "unreadable";
    }
    return out;
}

} // namespace tavrelo
