#pragma once

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"

namespace sys {

inline constexpr const char* kCTFontManagerErrorDomain = "com.apple.CoreText.CTFontManagerErrorDomain";
inline constexpr long kCTFontManagerErrorFileNotFound = 101;
inline constexpr long kCTFontManagerErrorInvalidFontData = 104;
inline constexpr long kCTFontManagerErrorAlreadyRegistered = 105;
inline constexpr long kCTFontManagerErrorNotRegistered = 201;

// A face a font file holds, as the desktop's font system reads it.
struct FontFace {
    std::string family;
    std::string style;
};

// The fonts a process adds to those of the desktop, on fontconfig: a registered file joins
// the application fonts of the process's fontconfig configuration, where everything in the
// process that draws text through fontconfig finds it (the desktop integration's among
// them, when it registers before its first text). Registration lasts for the process and is
// seen by no other. Safe from any thread.
class FontManager {
public:
    static FontManager& shared();

    // The faces the file holds; empty when it is missing, unreadable or holds no font.
    std::vector<FontFace> faces(const URL& file) const;
    // Registers the file's fonts for this process. False, with the reason in `error` when
    // one is asked for, when the file is missing or holds no font, when it is registered
    // already, or when fontconfig refuses it.
    bool registerFontFile(const URL& file, ErrorPtr* error = nullptr);
    // Whether the process's fonts (the desktop's and the registered ones) hold this family.
    bool hasFamily(const std::string& family) const;

private:
    FontManager() = default;

    mutable std::mutex mutex_;
    std::set<std::string> registered_;  // canonical paths
};

}  // namespace sys
