#pragma once

#include "System/Foundation/Data.h"
#include "System/Foundation/URL.h"

#include <cstdint>
#include <optional>
#include <string>

namespace sys {

// The text encodings a file's text is recognised in.
enum class StringEncoding {
    utf8,
    utf16LittleEndian,
    utf16BigEndian,
    utf32LittleEndian,
    utf32BigEndian,
};

// Appends the UTF-8 bytes of one Unicode scalar; false (nothing appended) for a surrogate
// or a value beyond U+10FFFF.
bool appendUTF8(std::string& out, std::uint32_t scalar);

// The bytes as UTF-8 text in the given encoding (a byte-order mark of that encoding is
// dropped); nullopt when they are not valid text in it.
std::optional<std::string> decodeText(const Data& bytes, StringEncoding encoding);

// The text of a file, its encoding detected: a byte-order mark names UTF-8, UTF-16 or
// UTF-32; without one the bytes must be valid UTF-8. Throws sys::Error: the read errors of
// Data::contentsOf, or NSFileReadUnknownStringEncodingError (264) when the encoding cannot
// be told or the text is malformed.
std::string stringWithContentsOfURL(const URL& url, StringEncoding* usedEncoding = nullptr);

}  // namespace sys
