#pragma once

namespace corvale {

// The kit's font helpers: none yet. Its fonts are registered by CorvaleKit::registerFonts().
class FontKit {
public:
    FontKit() = default;
};

}  // namespace corvale
