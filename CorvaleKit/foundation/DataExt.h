#pragma once

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"

namespace corvale {

// Appends the bytes to the file at the end, or creates the file with them when it does not
// exist. Throws sys::Error when the file can be neither opened nor created, or when the write
// fails.
void append(const sys::Data& data, const sys::URL& fileURL);

}  // namespace corvale
