/*
 * Named type identifiers under which pasteboard items store their bytes, kept as plain string
 * constants so callers can pass them wherever a type name is taken.
 */
#pragma once

namespace sys {

// The pasteboard's common type identifiers.
struct NSPasteboardType {
    static constexpr const char* string = "public.utf8-plain-text";
    static constexpr const char* png = "public.png";
    static constexpr const char* tiff = "public.tiff";
    static constexpr const char* fileURL = "public.file-url";
    static constexpr const char* URL = "public.url";
    static constexpr const char* html = "public.html";
    static constexpr const char* rtf = "public.rtf";
    static constexpr const char* pdf = "com.adobe.pdf";
};

}  // namespace sys
