#include "System/Updater/SUStandardVersionComparator.h"

#include <cstddef>
#include <vector>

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

bool isZero(std::string_view number) { return number.find_first_not_of('0') == std::string_view::npos; }

// The runs of a version, with the ".0" components that end a run of numbers left out
// (walked from the right, so "1.0.0" loses both).
std::vector<Run> runsOf(std::string_view version) {
    version = withoutCommitHash(version);
    std::vector<Run> all;
    for (std::size_t at = 0; at < version.size();) {
        const Kind kind = kindOf(version[at]);
        std::size_t end = at + 1;
        while (end < version.size() && kindOf(version[end]) == kind) ++end;
        all.push_back({version.substr(at, end - at), kind});
        at = end;
    }
    std::vector<Run> kept;
    kept.reserve(all.size());
    for (std::size_t i = all.size(); i-- > 0;) {
        const bool endsNumbers = kept.empty() || kept.back().text != ".";
        if (all[i].kind == Kind::number && isZero(all[i].text) && i > 0 && all[i - 1].text == "." && endsNumbers) {
            --i;  // the period before it goes too
            continue;
        }
        kept.push_back(all[i]);
    }
    return {kept.rbegin(), kept.rend()};
}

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
int orderOfRest(const std::vector<Run>& runs, std::size_t from) {
    for (std::size_t i = from; i < runs.size(); ++i) {
        if (runs[i].kind == Kind::letters) return -1;
        if (runs[i].kind == Kind::number) return 1;
    }
    return 0;
}

}  // namespace

int SUStandardVersionComparator::compareVersion(std::string_view a, std::string_view b) {
    const std::vector<Run> left = runsOf(a), right = runsOf(b);
    const std::size_t common = std::min(left.size(), right.size());
    for (std::size_t i = 0; i < common; ++i) {
        const Run& runA = left[i];
        const Run& runB = right[i];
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
    if (left.size() > common) return orderOfRest(left, common);
    if (right.size() > common) return -orderOfRest(right, common);
    return 0;
}

}  // namespace sys
