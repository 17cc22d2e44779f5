/*
 * Builds the named colour spaces by looking each one up among the graphics layer's named spaces
 * and wrapping it. The two device spaces come from their own constructors rather than from a name
 * lookup.
 */
#include "System/AppKit/NSColorSpace.h"

namespace sys {

NSColorSpace NSColorSpace::sRGB() { return NSColorSpace(*CGColorSpace::named(CGColorSpace::sRGB)); }
NSColorSpace NSColorSpace::extendedSRGB() {
    return NSColorSpace(*CGColorSpace::named(CGColorSpace::extendedSRGB));
}
NSColorSpace NSColorSpace::displayP3() { return NSColorSpace(*CGColorSpace::named(CGColorSpace::displayP3)); }
NSColorSpace NSColorSpace::genericGamma22Gray() {
    return NSColorSpace(*CGColorSpace::named(CGColorSpace::genericGrayGamma2_2));
}
NSColorSpace NSColorSpace::deviceRGB() { return NSColorSpace(CGColorSpace::deviceRGB()); }
NSColorSpace NSColorSpace::deviceGray() { return NSColorSpace(CGColorSpace::deviceGray()); }

}  // namespace sys
