/*
 * Builds image errors in their own domain, the text as localized description.
 */
#include "System/Graphics/ImageError.h"

#include <utility>

namespace sys {

ImageError::ImageError(Code code, std::string description)
    : Error(ImageErrorDomain, code, {{NSLocalizedDescriptionKey, std::move(description)}}) {}

}  // namespace sys
