#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>

namespace sys {

// A set of Unicode scalar values with the platform's named sets. Value type; copies share the
// frozen set underneath, so passing one around is cheap and safe across threads.
class CharacterSet {
public:
    // General category Zs and the tab.
    static const CharacterSet& whitespaces();
    // U+000A to U+000D, U+0085, U+2028 and U+2029.
    static const CharacterSet& newlines();
    // The union of the two above: every Z category character, the tab, U+000A to U+000D, U+0085.
    static const CharacterSet& whitespacesAndNewlines();
    // General categories L*, M* and N*.
    static const CharacterSet& alphanumerics();
    // Characters a URL part may carry unescaped (ASCII only).
    static const CharacterSet& urlQueryAllowed();
    static const CharacterSet& urlPathAllowed();
    static const CharacterSet& urlFragmentAllowed();
    static const CharacterSet& urlHostAllowed();
    static const CharacterSet& urlUserAllowed();
    static const CharacterSet& urlPasswordAllowed();

    // The scalars of a UTF-8 text (invalid bytes are skipped).
    static CharacterSet characters(std::string_view text);

    bool contains(char32_t scalar) const;
    CharacterSet inverted() const;

    ~CharacterSet();
    CharacterSet(const CharacterSet&);
    CharacterSet& operator=(const CharacterSet&);

    struct Impl;  // the ICU set, kept out of this header

private:
    explicit CharacterSet(std::shared_ptr<const Impl> impl);
    std::shared_ptr<const Impl> impl_;
    // Membership of the ASCII range, read without touching the Unicode set.
    std::array<std::uint64_t, 2> ascii_{};
};

}  // namespace sys
