#include "System/Updater/SUStandardVersionComparator.h"

#include <cstddef>

namespace sys {

namespace {

enum class Kind { number, separator, letters };

Kind kindOf(char c) {
    if (c >= '0' && c <= '9') return Kind::number;
    switch (c) {
        case '.': case ' ': case '\t': case '\r': case '\n': case '-': case '_': case ',': case ':': case ';':
        case '(': case ')': case '[': case ']': case '{': case '}': case '/': case '\\': case '\'': case '"':
        case '!': case '?': case '#': case '%': case '&': case '*': case '@':
            return Kind::separator;
        default:
            return Kind::letters;
    }
}

struct Run {
    std::string_view text;
    Kind kind;
};

bool isHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// A build's commit hash after the last dash ("1.5.5-335d3e2") names no order of its own:
// 7 to 40 hexadecimal digits, at least one of them a letter, so "1.0-1234567" stays a number.
std::string_view withoutCommitHash(std::string_view version) {
    const auto dash = version.rfind('-');
    if (dash == std::string_view::npos) return version;
    const std::string_view hash = version.substr(dash + 1);
    if (hash.size() < 7 || hash.size() > 40) return version;
    bool letter = false;
    for (char c : hash) {
        if (!isHexDigit(c)) return version;
        letter = letter || c > '9';
    }
    return letter ? version.substr(0, dash) : version;
}

// Walks a version one run at a time without copying it, leaving out the ".0" components
// that end a run of numbers: a period that is a run of its own, then digits that are all
// zeros, not followed (past any more such components) by another period of its own.
class Runs {
public:
    explicit Runs(std::string_view version) : text_(withoutCommitHash(version)) {}

    bool next(Run& run) {
        while (at_ < text_.size()) {
            if (at_ >= keptUntil_ && isZeroComponent(at_)) {
                std::size_t end = at_;
                while (isZeroComponent(end)) end = componentEnd(end);
                if (end < text_.size() && isLonePeriod(end)) {
                    keptUntil_ = end;  // more numbers follow: these zeros count
                } else {
                    at_ = end;
                    continue;
                }
            }
            const Kind kind = kindOf(text_[at_]);
            std::size_t end = at_ + 1;
            while (end < text_.size() && kindOf(text_[end]) == kind) ++end;
            run = {text_.substr(at_, end - at_), kind};
            at_ = end;
            return true;
        }
        return false;
    }

private:
    bool isDigit(std::size_t i) const { return i < text_.size() && kindOf(text_[i]) == Kind::number; }
    // A period that is a separator run by itself.
    bool isLonePeriod(std::size_t i) const {
        return text_[i] == '.' && (i == 0 || kindOf(text_[i - 1]) != Kind::separator) &&
               (i + 1 == text_.size() || kindOf(text_[i + 1]) != Kind::separator);
    }
    std::size_t componentEnd(std::size_t i) const {
        std::size_t end = i + 1;
        while (isDigit(end)) ++end;
        return end;
    }
    bool isZeroComponent(std::size_t i) const {
        if (i == 0 || i >= text_.size() || !isLonePeriod(i) || !isDigit(i + 1)) return false;
        for (std::size_t d = i + 1; isDigit(d); ++d) {
            if (text_[d] != '0') return false;
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t keptUntil_ = 0;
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

// How the rest of the longer version orders it against the shorter one: by its first run
// that is no separator; nothing but separators is the same version.
int orderOfRest(Runs& runs, Run run) {
    do {
        if (run.kind == Kind::letters) return -1;
        if (run.kind == Kind::number) return 1;
    } while (runs.next(run));
    return 0;
}

}  // namespace

int SUStandardVersionComparator::compareVersion(std::string_view a, std::string_view b) {
    Runs left(a), right(b);
    Run runA{}, runB{};
    for (;;) {
        const bool hasA = left.next(runA);
        const bool hasB = right.next(runB);
        if (!hasA && !hasB) return 0;
        if (!hasB) return orderOfRest(left, runA);
        if (!hasA) return -orderOfRest(right, runB);
        if (runA.kind == runB.kind) {
            int order = 0;
            if (runA.kind == Kind::number) order = compareNumbers(runA.text, runB.text);
            else if (runA.kind == Kind::letters) order = sign(runA.text.compare(runB.text));
            if (order != 0) return order;
            continue;
        }
        if (runA.kind == Kind::letters) return -1;
        if (runB.kind == Kind::letters) return 1;
        return runA.kind == Kind::number ? 1 : -1;
    }
}

}  // namespace sys
