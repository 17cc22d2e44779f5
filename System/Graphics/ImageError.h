#pragma once

#include <string>

#include "System/Foundation/Error.h"

namespace sys {

inline constexpr const char* ImageErrorDomain = "CorvaleImageErrorDomain";

// Why bytes did not make an image.
class ImageError : public Error {
public:
    enum Code : long {
        notAnImage = 1,         // no known image signature
        unsupportedFormat = 2,  // a known format this build cannot decode or encode
        tooLarge = 3,           // beyond the image limits
        corrupt = 4,            // the header or the pixel data does not decode
        encodingFailed = 5,
    };
    ImageError(Code code, std::string description);
};

}  // namespace sys
