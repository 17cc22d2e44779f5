/*
 * Answers format questions from the shared table of format rows: each call finds a row by format,
 * identifier or leading bytes, then reads its fields.
 */
#include "System/Graphics/ImageFormat.h"

#include "System/Graphics/detail/ImageFormatRow.h"

namespace sys {

const char* typeIdentifier(ImageFormat format) {
    const auto* row = detail::imageFormatRow(format);
    // A format with no row still names the generic image type.
    return row ? row->identifier : "public.image";
}

std::optional<ImageFormat> imageFormatForTypeIdentifier(std::string_view identifier) {
    // Comparison is exact, case included; the first matching row wins.
    for (const auto& row : detail::imageFormatRows())
        if (identifier == row.identifier) return row.format;
    return std::nullopt;
}

std::optional<ImageFormat> sniffImageFormat(const std::uint8_t* bytes, std::size_t count) {
    if (const auto* row = detail::sniffImageFormatRow(bytes, count)) return row->format;
    return std::nullopt;
}

bool canDecode(ImageFormat format) {
    const auto* row = detail::imageFormatRow(format);
    // A format with no row can neither decode nor encode.
    return row && row->canDecode();
}

bool canEncode(ImageFormat format) {
    const auto* row = detail::imageFormatRow(format);
    return row && row->canEncode();
}

}  // namespace sys
