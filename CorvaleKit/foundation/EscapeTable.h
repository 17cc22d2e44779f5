#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

struct EscapePair {
    std::string original;
    std::string escaped;
    bool operator==(const EscapePair&) const = default;
};

// An ordered list of replacement pairs applied first to last, each over the output of the
// ones before: every occurrence of `original` (literal, case-sensitive, left to right) becomes
// `escaped`. Order matters: a table that escapes the escape character lists it first so the
// escapes later pairs produce are not escaped again. Immutable once made.
class EscapeTable {
public:
    EscapeTable(std::initializer_list<EscapePair> pairs);

    const std::vector<EscapePair>& pairs() const { return pairs_; }
    std::size_t size() const { return pairs_.size(); }
    const EscapePair& operator[](std::size_t i) const { return pairs_[i]; }
    auto begin() const { return pairs_.begin(); }
    auto end() const { return pairs_.end(); }

    // The text with every pair applied in order; an empty table gives the text back.
    std::string apply(std::string_view text) const;
    // The same, one linear pass per pair, whatever the table holds.
    std::string applyPairByPair(std::string_view text) const;

private:
    std::vector<EscapePair> pairs_;
    // When every original is one ASCII character and no pair's escape holds the original of a
    // later pair, the passes cannot see each other's output, and a single pass mapping each
    // byte gives the same text, written once into memory of its final size (many passes over
    // a text of some MiB spend more time getting fresh memory than scanning). The index into
    // pairs_ for each byte; -1 copies the byte as it is.
    std::optional<std::array<signed char, 256>> byteMap_;
};

}  // namespace corvale
