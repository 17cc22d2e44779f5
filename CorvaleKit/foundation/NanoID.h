#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "CorvaleKit/foundation/NanoIDAlphabet.h"

namespace corvale {

// Short random texts over a chosen alphabet, every character drawn uniformly from the
// system's secure generator. `new` is a keyword here, so the instance draw is `newID()` and
// the one-shot static draws are `generate(...)`.
class NanoID {
public:
    static constexpr std::int64_t defaultSize = 21;
    static constexpr std::string_view defaultAphabet = characters(NanoIDAlphabet::urlSafe);

    // The alphabet is the runs of the listed cases joined in order, repeats kept.
    NanoID(const std::vector<NanoIDAlphabet>& alphabet, std::int64_t size);

    std::int64_t size() const { return size_; }
    void setSize(std::int64_t size) { size_ = size; }
    const std::string& alphabet() const { return alphabet_; }
    void setAlphabet(std::string alphabet) { alphabet_ = std::move(alphabet); }

    // `size` characters of `alphabet`. Throws AppError for a negative size or an empty
    // alphabet with a size above 0.
    std::string newID() const;

    static std::string generate();
    static std::string generate(std::int64_t size);
    static std::string generate(const std::vector<NanoIDAlphabet>& alphabet, std::int64_t size);

    // `count` characters drawn from `alphabet` (a character is what a reader sees as one,
    // so an accented letter is never split). The same errors as newID().
    static std::string draw(std::string_view alphabet, std::int64_t count);

private:
    std::int64_t size_;
    std::string alphabet_;
};

}  // namespace corvale
