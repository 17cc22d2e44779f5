#pragma once

#include <string>

#include "System/UI/Image.h"

namespace corvale {

// Image(moduelFileName:type:): the file `fileName.type` of the kit resource bundle; the
// symbol "exclamationmark.icloud" when the bundle has no such file or it is no image. Each
// file is read once per process.
sys::Image moduleImage(const std::string& fileName, const std::string& type);

}  // namespace corvale
