#include "System/Updater/SUStandardVersionComparator.h"

#include <cstddef>

namespace sys {

namespace {

enum class Kind { number, separator, letters };

Kind kindOf(char c) {
    if (c >= '0' && c <= '9') return Kind::number;
    if (c == '.') return Kind::separator;
    return Kind::letters;
}

// Walks a version one run at a time without copying it.
class Runs {
public:
    explicit Runs(std::string_view text) : text_(text) {}

    bool next(std::string_view& run, Kind& kind) {
        if (at_ >= text_.size()) return false;
        kind = kindOf(text_[at_]);
        std::size_t end = at_ + 1;
        while (end < text_.size() && kindOf(text_[end]) == kind) ++end;
        run = text_.substr(at_, end - at_);
        at_ = end;
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

int sign(int value) { return (value > 0) - (value < 0); }

// Numbers of any length by value: leading zeros dropped, then the longer is larger, then
// the digits decide.
int compareNumbers(std::string_view a, std::string_view b) {
    while (a.size() > 1 && a.front() == '0') a.remove_prefix(1);
    while (b.size() > 1 && b.front() == '0') b.remove_prefix(1);
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return sign(a.compare(b));
}

}  // namespace

int SUStandardVersionComparator::compareVersion(std::string_view a, std::string_view b) {
    Runs left(a), right(b);
    std::string_view runA, runB;
    Kind kindA{}, kindB{};
    for (;;) {
        const bool hasA = left.next(runA, kindA);
        const bool hasB = right.next(runB, kindB);
        if (!hasA && !hasB) return 0;
        // One ran out: letters after the common part mark a pre-release, anything else a
        // later version.
        if (!hasA) return kindB == Kind::letters ? 1 : -1;
        if (!hasB) return kindA == Kind::letters ? -1 : 1;
        if (kindA == kindB) {
            int order = 0;
            if (kindA == Kind::number) order = compareNumbers(runA, runB);
            else if (kindA == Kind::letters) order = sign(runA.compare(runB));
            if (order != 0) return order;
            continue;
        }
        if (kindA == Kind::letters) return -1;
        if (kindB == Kind::letters) return 1;
        return kindA == Kind::number ? 1 : -1;
    }
}

}  // namespace sys
