#pragma once

namespace sys::detail {

class PixelCodec;

// The codec module, loaded at the first call of either function and kept for the life of the
// process. It is looked for in the frameworks folder of the running bundle (an application's
// Contents/Frameworks, which its plug-ins share) and then where the build put it.

// Throws ImageError::unsupportedFormat, naming the format (`name`, "JPEG") that could not be
// read or written, when the module cannot be loaded.
const PixelCodec& pixelCodec(const char* name);
// Null when the module cannot be loaded.
const PixelCodec* pixelCodecIfAvailable();

// Whether this process has loaded the module: the PNG road never does.
bool pixelCodecLoaded();

}  // namespace sys::detail
