/*
 * Creates random identifiers. The constructor joins the chosen alphabet cases once into a string,
 * and every draw, instance or static, goes through draw. draw validates its input, then picks
 * characters uniformly with the secure generator. ASCII alphabets are indexed by byte; others are
 * first split into user-perceived characters.
 */
#include "CorvaleKit/foundation/NanoID.h"

#include "CorvaleKit/foundation/AppError.h"
#include "System/Foundation/SecureRandom.h"
#include "System/Foundation/StringUnicode.h"

namespace corvale {

namespace {

struct NanoIDHelper {
    static std::string alphabet(const std::vector<NanoIDAlphabet>& cases) {
        std::string out;
        for (NanoIDAlphabet c : cases) out += characters(c);
        return out;
    }
};

}  // namespace

NanoID::NanoID(const std::vector<NanoIDAlphabet>& alphabet, std::int64_t size)
    : size_(size), alphabet_(NanoIDHelper::alphabet(alphabet)) {}

std::string NanoID::newID() const { return draw(alphabet_, size_); }

std::string NanoID::generate() { return draw(defaultAphabet, defaultSize); }

std::string NanoID::generate(std::int64_t size) { return draw(defaultAphabet, size); }

std::string NanoID::generate(const std::vector<NanoIDAlphabet>& alphabet, std::int64_t size) {
    return draw(NanoIDHelper::alphabet(alphabet), size);
}

std::string NanoID::draw(std::string_view alphabet, std::int64_t count) {
    // Checked before the zero case, so size -1 throws even with an empty alphabet.
    if (count < 0) {
        throw AppError("A random identifier cannot have a negative length (" + std::to_string(count) +
                       ").");
    }
    // Size 0 returns "" even for an empty alphabet.
    if (count == 0) return {};
    if (alphabet.empty()) throw AppError("A random identifier needs a non-empty alphabet.");

    std::string out;
    if (sys::isASCII(alphabet)) {
        out.reserve(static_cast<std::size_t>(count));
        for (std::int64_t i = 0; i < count; ++i) {
            // One byte per character here, so the reserve above is exact.
            out.push_back(alphabet[sys::SecureRandom::uniform64(alphabet.size())]);
        }
        return out;
    }
    // Split so a multi-byte character is drawn whole; the result's byte length then varies with
    // the characters drawn.
    const std::vector<std::string_view> pieces = sys::characters(alphabet);
    for (std::int64_t i = 0; i < count; ++i) out += pieces[sys::SecureRandom::uniform64(pieces.size())];
    return out;
}

}  // namespace corvale
