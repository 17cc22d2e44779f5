#pragma once

#include <cstddef>
#include <string>

#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"

namespace sys {

enum class FileOperation { read, write, remove, move, copy };

// The platform's error for a failed file operation: NSCocoaErrorDomain with the file code
// that matches the errno (no such file, no permission, exists, out of space, ...), a sentence
// naming the item, and its path under NSFilePathErrorKey.
Error fileError(int errnoValue, const std::string& path, FileOperation operation);

// Writes every byte, going on after interruptions; false (errno set) on failure.
bool writeAll(int fd, const void* bytes, std::size_t count);
// Appends everything left to read from the descriptor; false (errno set) on failure.
bool readAll(int fd, Data& into);

}  // namespace sys
