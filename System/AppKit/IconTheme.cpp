/*
 * Resolves an icon name to a PNG file the way freedesktop icon themes lay them out. lookup()
 * handles path names first, strips a trailing ".png", then builds one Search that tries the given
 * theme, then "hicolor", then the pixmaps folders, and stops at the first hit. Within a theme,
 * Search reads the first index.theme found, gathers every matching file under that theme in all
 * bases with its nominal size, keeps the nearest size, and only when nothing matched goes on into
 * the inherited themes. The visited set lives for the whole lookup.
 */
#include "System/AppKit/IconTheme.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <vector>

#include "System/Foundation/Container.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> iconBases() {
    std::vector<fs::path> bases{fs::path(realHomeDirectory()) / ".icons"};
    for (const auto& folder : xdgDataSearchPath()) bases.push_back(fs::path(folder) / "icons");
    return bases;
}

bool isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

// Empty items are dropped, so "a,,b," gives {a, b}; spaces stay part of an item.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        if (!item.empty()) items.push_back(item);
    return items;
}

// The groups of an index.theme: group -> key -> value.
using Index = std::map<std::string, std::map<std::string, std::string>>;

// Lines before any group land under the empty group name, and with try_emplace the first value of
// a repeated key wins. An unreadable file gives nullopt, which the caller tells apart from an
// empty index.
std::optional<Index> readIndex(const fs::path& file) {
    std::ifstream in(file);
    if (!in) return std::nullopt;
    Index index;
    std::string line, group;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        // A line such as "[48x48/apps]" becomes the group "48x48/apps".
        if (line[0] == '[' && line.back() == ']') {
            group = line.substr(1, line.size() - 2);
            continue;
        }
        const auto equals = line.find('=');
        if (equals != std::string::npos) index[group].try_emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return index;
}

// atoi reads leading digits only, so "48x48" gives 48 and text that starts with no digit gives 0.
int leadingNumber(const std::string& text) {
    return std::atoi(text.c_str());
}

struct Candidate {
    int size = 0;
    fs::path file;
};

class Search {
public:
    Search(std::string name, int size) : name_(std::move(name) + ".png"), size_(size) {}

    // Looks through one theme and what it inherits; true once something was found.
    bool inTheme(const std::string& theme) {
        // Empty names and names with "/" are refused so a theme stays one folder below each base;
        // a theme already visited gives false, which ends inheritance cycles.
        if (theme.empty() || theme.find('/') != std::string::npos || !visited_.insert(theme).second) return false;
        std::optional<Index> index;
        // Only the first index.theme found decides the folder list, though that list is then tried
        // under the theme in every base.
        for (const auto& base : iconBases())
            if ((index = readIndex(base / theme / "index.theme"))) break;
        std::vector<Candidate> candidates;
        for (const auto& base : iconBases()) {
            const fs::path root = base / theme;
            if (index) {
                auto& main = (*index)["Icon Theme"];
                auto folders = splitList(main["Directories"]);
                for (auto& folder : splitList(main["ScaledDirectories"])) folders.push_back(folder);
                for (const auto& folder : folders) {
                    auto& section = (*index)[folder];
                    // Only folders of scale 1 count, and a missing Scale reads as 1; a folder with
                    // Scale=2 is skipped.
                    if (leadingNumber(section["Scale"].empty() ? "1" : section["Scale"]) != 1) continue;
                    consider(candidates, root / folder, leadingNumber(section["Size"]));
                }
            } else {
                // A theme without an index: its size folders ("48x48/apps") as they lie.
                std::error_code ec;
                // Errors end the walk quietly: a missing theme folder just adds no candidate, and
                // a size folder such as "scalable" counts as size 0.
                for (fs::directory_iterator sizes(root, ec), end; !ec && sizes != end; sizes.increment(ec)) {
                    std::error_code inner;
                    for (fs::directory_iterator contexts(sizes->path(), inner), stop; !inner && contexts != stop;
                         contexts.increment(inner))
                        consider(candidates, contexts->path(), leadingNumber(sizes->path().filename().string()));
                }
            }
        }
        if (auto best = nearest(candidates)) {
            found_ = best->file;
            return true;
        }
        // Parents are tried only when this theme matched nothing, in the order Inherits lists
        // them.
        if (index)
            for (const auto& parent : splitList((*index)["Icon Theme"]["Inherits"]))
                if (inTheme(parent)) return true;
        return false;
    }

    bool inPixmaps() {
        for (const auto& folder : xdgDataSearchPath()) {
            const auto file = fs::path(folder) / "pixmaps" / name_;
            if (isRegularFile(file)) {
                found_ = file;
                return true;
            }
        }
        return false;
    }

    const fs::path& found() const { return found_; }

private:
    void consider(std::vector<Candidate>& candidates, const fs::path& folder, int size) const {
        const auto file = folder / name_;
        if (isRegularFile(file)) candidates.push_back({size, file});
    }

    std::optional<Candidate> nearest(const std::vector<Candidate>& candidates) const {
        std::optional<Candidate> best;
        for (const auto& c : candidates) {
            if (!best) {
                best = c;
                continue;
            }
            // With size_ 48 and candidates of 32 and 64, both are 16 away, so 64 wins the tie; a
            // 48 would beat both.
            const int distance = std::abs(c.size - size_), bestDistance = std::abs(best->size - size_);
            if (distance < bestDistance || (distance == bestDistance && c.size > best->size)) best = c;
        }
        return best;
    }

    std::string name_;
    int size_;
    std::set<std::string> visited_;
    fs::path found_;
};

}  // namespace

std::optional<std::string> IconTheme::lookup(std::string_view name, const std::optional<std::string>& theme, int size) {
    if (name.empty()) return std::nullopt;
    // An absolute name is returned only when it is a regular file; no theme is searched for it.
    if (name.front() == '/') {
        if (isRegularFile(fs::path(name))) return std::string(name);
        return std::nullopt;
    }
    if (name.find('/') != std::string_view::npos) return std::nullopt;
    std::string plain(name);
    // Entries may name the file ("app.png") instead of the icon.
    if (plain.size() > 4 && plain.ends_with(".png")) plain.resize(plain.size() - 4);
    Search search(plain, size);
    // "hicolor" is tried even when a theme was given; if that theme already inherited it, the
    // visited set makes this call return false at once.
    if ((theme && search.inTheme(*theme)) || search.inTheme("hicolor") || search.inPixmaps())
        return search.found().string();
    return std::nullopt;
}

}  // namespace sys
