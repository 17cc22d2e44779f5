/*
 * Keeps one process-wide set of limits behind a mutex; readers get a copy, so a later setCurrent
 * never changes limits already taken.
 */
#include "System/Graphics/ImageLimits.h"

#include <mutex>

namespace sys {

namespace {
std::mutex& limitsMutex() {
    static std::mutex mutex;
    return mutex;
}
ImageLimits& currentLimits() {
    static ImageLimits limits;
    return limits;
}
}  // namespace

ImageLimits ImageLimits::current() {
    std::lock_guard lock(limitsMutex());
    return currentLimits();
}

void ImageLimits::setCurrent(const ImageLimits& limits) {
    std::lock_guard lock(limitsMutex());
    currentLimits() = limits;
}

}  // namespace sys
