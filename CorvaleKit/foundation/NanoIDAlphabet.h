/*
 * Names the character runs a NanoID can draw from and maps each to its fixed text at compile time.
 * This is what lets NanoID's default alphabet be a constexpr string_view.
 */
#pragma once

#include <string_view>

namespace corvale {

// Named runs of characters a NanoID draws from.
enum class NanoIDAlphabet {
    urlSafe,
    uppercasedLatinLetters,
    uppercasedAFLatinLetters,
    lowercasedLatinLetters,
    lowercasedAFLatinLetters,
    numbers,
};

constexpr std::string_view characters(NanoIDAlphabet alphabet) {
    switch (alphabet) {
        case NanoIDAlphabet::urlSafe:
            // 64 characters: both letter cases, ten digits, then ~ and _.
            return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890~_";
        case NanoIDAlphabet::uppercasedLatinLetters: return "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
        case NanoIDAlphabet::uppercasedAFLatinLetters: return "ABCDEF";
        case NanoIDAlphabet::lowercasedLatinLetters: return "abcdefghijklmnopqrstuvwxyz";
        case NanoIDAlphabet::lowercasedAFLatinLetters: return "abcdef";
        case NanoIDAlphabet::numbers: return "1234567890";
    }
    // A value outside the enumerators gives an empty run.
    return {};
}

}  // namespace corvale
