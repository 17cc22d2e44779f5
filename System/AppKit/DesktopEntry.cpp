/*
 * Parses .desktop files into DesktopEntry values and turns their Exec line into an argument
 * vector. read loads at most 1 MiB and hands the text to parse, which keeps the keys of the
 * "[Desktop Entry]" group with escapes resolved in a sorted map; identifier, value, names and
 * isHidden read that map afterwards. commandLine first splits Exec into words with splitExec, then
 * expands field codes word by word, so whether a word was quoted decides if a bare code such as %f
 * is treated as a placeholder.
 */
#include "System/AppKit/DesktopEntry.h"

#include <fstream>
#include <iterator>

namespace sys {

namespace {

// Strips blanks and tabs at both ends and also a trailing carriage return, so CRLF files parse
// like LF ones; a carriage return at the front stays.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// A backslash as the last character is kept as it is; an unknown escape keeps both characters, so
// "a\;b" stays "a\;b" while "a\sb" becomes "a b".
std::string unescaped(std::string_view value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        // Pre-increment steps past the backslash, so the escape character is consumed together
        // with it.
        switch (value[++i]) {
            case 's': out += ' '; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case '\\': out += '\\'; break;
            default:
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

// Exec's arguments: blanks separate them, double quotes group them, and inside quotes a
// backslash takes the next character as it is.
struct Word {
    std::string text;
    // Set when any part of the word was inside quotes, even "" giving an empty word; commandLine
    // then does not take the whole word for a file or icon code.
    bool quoted = false;
};

// Quotes may open mid-word and join with what surrounds them: a"b c"d gives the single word "ab
// cd". Outside quotes a backslash is copied as is. nullopt when a quote is never closed.
std::optional<std::vector<Word>> splitExec(std::string_view exec) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (i < exec.size()) {
        if (exec[i] == ' ' || exec[i] == '\t' || exec[i] == '\n') {
            ++i;
            continue;
        }
        Word word;
        while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t' && exec[i] != '\n') {
            if (exec[i] != '"') {
                word.text += exec[i++];
                continue;
            }
            word.quoted = true;
            ++i;
            bool closed = false;
            while (i < exec.size()) {
                // A backslash as the last character inside quotes is copied, the loop then ends
                // without a closing quote, and the whole split fails.
                if (exec[i] == '\\' && i + 1 < exec.size()) {
                    word.text += exec[i + 1];
                    i += 2;
                } else if (exec[i] == '"') {
                    ++i;
                    closed = true;
                    break;
                } else {
                    word.text += exec[i++];
                }
            }
            if (!closed) return std::nullopt;
        }
        words.push_back(std::move(word));
    }
    return words;
}

}  // namespace

// Only lines under an exact "[Desktop Entry]" header are kept; any other header stops collecting
// until that header appears again. Lines without '=' are skipped and keys are trimmed, so "Name =
// Files" stores "Files" under "Name".
std::optional<DesktopEntry> DesktopEntry::parse(std::string_view text, std::string path, std::string fileID) {
    DesktopEntry entry;
    entry.path_ = std::move(path);
    entry.fileID_ = std::move(fileID);
    bool inGroup = false;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const auto line = trimmed(text.substr(0, end));
        // A last line without a newline has end == npos: substr takes the rest and the loop ends
        // on the emptied text.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            inGroup = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (!inGroup || equals == std::string_view::npos) continue;
        const auto key = std::string(trimmed(line.substr(0, equals)));
        // The first occurrence of a key counts.
        entry.values_.try_emplace(key, unescaped(trimmed(line.substr(equals + 1))));
    }
    // Comparing the optional to "Application" is false when Type is absent. "Exec=" with an empty
    // value passes here; commandLine then rejects it because it splits into no words.
    if (entry.value("Type") != "Application" || !entry.value("Exec")) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> DesktopEntry::read(const std::string& path, std::string fileID) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    constexpr std::size_t limit = 1 << 20;
    // One byte more than the limit is read, so a file longer than 1 MiB shows up as gcount above
    // the limit and is rejected rather than cut off.
    std::string text(limit + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // Hitting end of file sets only failbit, so a short file is accepted; a 300-byte file gives
    // gcount 300 and the buffer is resized to 300.
    if (in.bad() || static_cast<std::size_t>(in.gcount()) > limit) return std::nullopt;
    text.resize(static_cast<std::size_t>(in.gcount()));
    return parse(text, path, std::move(fileID));
}

std::string DesktopEntry::identifier() const {
    constexpr std::string_view suffix = ".desktop";
    // "org.example.Files.desktop" gives "org.example.Files"; a bare ".desktop" or an ID without
    // the suffix comes back unchanged.
    if (fileID_.size() > suffix.size() && fileID_.ends_with(suffix)) return fileID_.substr(0, fileID_.size() - suffix.size());
    return fileID_;
}

std::optional<std::string> DesktopEntry::value(const std::string& key) const {
    auto it = values_.find(key);
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> DesktopEntry::names() const {
    std::vector<std::string> names;
    // The map is ordered by key, so "Name" comes before every "Name[...]" value.
    for (const auto& [key, value] : values_)
        if (key == "Name" || (key.starts_with("Name[") && key.back() == ']')) names.push_back(value);
    return names;
}

// Only the exact value "true" hides; "True" does not.
bool DesktopEntry::isHidden() const { return value("Hidden") == "true"; }

// With Exec=app %U --x %f and arguments {a, b} the result is {app, a, b, --x}: the arguments go in
// at the first file code, and later file codes vanish.
std::optional<std::vector<std::string>> DesktopEntry::commandLine(const std::vector<std::string>& arguments) const {
    auto words = splitExec(value("Exec").value_or(""));
    if (!words || words->empty()) return std::nullopt;
    // The program itself never comes from a field code (it would run the caller's argument).
    if (words->front().text.empty() || (words->front().text[0] == '%' && words->front().text != "%%"))
        return std::nullopt;
    std::vector<std::string> line;
    bool placed = false;
    for (const auto& word : *words) {
        const auto& w = word.text;
        // Codes count here only as a whole unquoted word; a quoted "%f" goes through the expansion
        // below, where it is dropped as an unknown code.
        if (!word.quoted && (w == "%f" || w == "%F" || w == "%u" || w == "%U")) {
            if (!placed) line.insert(line.end(), arguments.begin(), arguments.end());
            placed = true;
            continue;
        }
        if (!word.quoted && w == "%i") {
            // Nothing is added when Icon is missing or empty, so %i then leaves no word.
            if (auto icon = value("Icon"); icon && !icon->empty()) {
                line.push_back("--icon");
                line.push_back(*icon);
            }
            continue;
        }
        std::string expanded;
        bool hadCode = false;
        // Codes inside a word are expanded in place: "--name=%c" with Name=Files gives
        // "--name=Files", "--file=%f" gives "--file=", and a lone trailing '%' is kept.
        for (std::size_t i = 0; i < w.size(); ++i) {
            if (w[i] != '%' || i + 1 == w.size()) {
                expanded += w[i];
                continue;
            }
            const char code = w[++i];
            if (code == '%') {
                expanded += '%';
                continue;
            }
            hadCode = true;
            if (code == 'c') expanded += value("Name").value_or("");
            else if (code == 'k') expanded += path_;
        }
        // A word that was only a dropped code goes.
        if (hadCode && expanded.empty()) continue;
        line.push_back(std::move(expanded));
    }
    // Without any file code the arguments are appended: Exec=app -n with {x} gives {app, -n, x}.
    if (!placed) line.insert(line.end(), arguments.begin(), arguments.end());
    return line;
}

}  // namespace sys
