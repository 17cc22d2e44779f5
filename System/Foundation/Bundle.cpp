/*
 * Describes a bundle folder, reading Info.plist once when constructed and answering questions
 * about the executable, localizations and resources from that data. Both layouts are handled: a
 * deep bundle keeps everything under Contents, while a flat one keeps it at its root. Resource
 * lookups search the unlocalized folder and then the .lproj folders in order of preference. The
 * main bundle is created lazily under a mutex in a slot that is never freed, and a test can
 * replace it without invalidating references callers already hold.
 */
#include "System/Foundation/Bundle.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

#include "System/Foundation/Error.h"
#include "System/Foundation/RunningExecutable.h"
#include "System/Foundation/StringsTable.h"

namespace sys {

namespace {

// stat follows symbolic links, so a link to a folder counts as a folder here and in the two checks
// below.
bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool isRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Folders with these extensions are bundles even when they lack Contents.
bool hasBundleExtension(const URL& url) {
    static const std::set<std::string> extensions = {"app", "appex", "bundle", "framework",
                                                     "plugin"};
    return extensions.count(url.pathExtension()) > 0;
}

// X.app/Contents/MacOS/X gives X.app; any other executable gives its folder.
URL bundleURLOfExecutable(const URL& executable) {
    // Example: /A/X.app/Contents/MacOS/X gives /A/X.app, and /usr/bin/tool gives /usr/bin.
    URL folder = executable.deletingLastPathComponent();
    URL contents = folder.deletingLastPathComponent();
    if (folder.lastPathComponent() == "MacOS" && contents.lastPathComponent() == "Contents")
        return URL::fileURLWithPath(contents.deletingLastPathComponent().path(), true);
    return URL::fileURLWithPath(folder.path(), true);
}

struct MainBundleSlot {
    std::mutex mutex;
    std::shared_ptr<Bundle> current;
    // Earlier main bundles stay alive: callers may hold references to them.
    std::vector<std::shared_ptr<Bundle>> retired;
};

MainBundleSlot& mainSlot() {
    // Never destroyed: exit-time handlers (the defaults' last flush) still ask for the bundle.
    static MainBundleSlot* slot = new MainBundleSlot;
    return *slot;
}

// Slashes at either end of the subdirectory are removed. Example: joined("/R", "/img/") is
// "/R/img", and a subdirectory of only "/" gives "/R".
std::string joined(const std::string& folder, std::string_view sub) {
    if (sub.empty()) return folder;
    std::string s(sub);
    while (!s.empty() && s.front() == '/') s.erase(0, 1);
    while (!s.empty() && s.back() == '/') s.pop_back();
    return s.empty() ? folder : folder + "/" + s;
}

}  // namespace

Bundle::Bundle(Token, URL bundleURL, std::optional<URL> executable)
    : bundleURL_(std::move(bundleURL)), runningExecutable_(std::move(executable)) {
    const std::string root = bundleURL_.path();
    // The layout is decided only by whether a Contents folder exists, not by the folder's
    // extension.
    deep_ = isFolder(root + "/Contents");
    resourceURL_ = deep_ ? URL::fileURLWithPath(root + "/Contents/Resources", true)
                         : URL::fileURLWithPath(root, true);
    const std::string infoPath = deep_ ? root + "/Contents/Info.plist" : root + "/Info.plist";
    // A plist that is missing, unreadable or not a dictionary only prints a warning; info_ stays
    // empty and every Info key lookup then falls back to its default.
    if (exists(infoPath)) {
        try {
            auto plist = PropertyList::contentsOf(URL::fileURLWithPath(infoPath, false));
            if (auto dict = plist.getIf<PlistDictionary>()) {
                info_ = std::move(*dict);
            } else {
                std::fprintf(stderr, "Bundle: %s does not hold a dictionary; ignoring it\n",
                             infoPath.c_str());
            }
        } catch (const Error& e) {
            std::fprintf(stderr, "Bundle: cannot read %s: %s\n", infoPath.c_str(),
                         e.localizedDescription().c_str());
        }
    } else if (deep_ || hasBundleExtension(bundleURL_)) {
        // A plain folder of an executable has no Info.plist by nature; a bundle should.
        std::fprintf(stderr, "Bundle: %s has no Info.plist\n", root.c_str());
    }
    for (auto& name : StringsTable::localizationsIn(*resourceURL_))
        if (name != "Base") localizations_.push_back(std::move(name));
    std::sort(localizations_.begin(), localizations_.end());
}

Bundle& Bundle::main() {
    auto& slot = mainSlot();
    // The lock covers both creation and the read, so concurrent first calls build only one main
    // bundle.
    std::lock_guard lock(slot.mutex);
    if (!slot.current) {
        std::string exe = runningExecutablePath();
        std::optional<URL> executable;
        URL folder;
        if (exe.empty()) {
            // When the executable path cannot be found, the standardized current folder stands in
            // as the bundle.
            folder = URL::fileURLWithPath(".", true).standardized();
        } else {
            executable = URL::fileURLWithPath(exe, false);
            folder = bundleURLOfExecutable(*executable);
        }
        slot.current = std::make_shared<Bundle>(Token{}, folder, executable);
    }
    return *slot.current;
}

void Bundle::overrideMainBundleForTesting(const URL& bundleURL) {
    // The new bundle is built before the lock is taken, so reading its folder never holds up other
    // callers.
    auto bundle = std::make_shared<Bundle>(Token{}, URL::fileURLWithPath(bundleURL.path(), true),
                                           std::nullopt);
    auto& slot = mainSlot();
    std::lock_guard lock(slot.mutex);
    // The replaced bundle moves to retired rather than being freed, because main() handed out
    // references to it.
    if (slot.current) slot.retired.push_back(std::move(slot.current));
    slot.current = std::move(bundle);
}

std::shared_ptr<Bundle> Bundle::at(const URL& url) {
    // Only an existing folder at a file URL becomes a bundle; anything else gives a null pointer.
    if (!url.isFileURL() || !isFolder(url.path())) return nullptr;
    return std::make_shared<Bundle>(Token{}, URL::fileURLWithPath(url.path(), true), std::nullopt);
}

std::optional<URL> Bundle::executableURL() const {
    // The path of the running executable, known only for the main bundle, takes precedence over
    // anything in Info.plist.
    if (runningExecutable_) return runningExecutable_;
    std::string name;
    if (auto it = info_.find("CFBundleExecutable"); it != info_.end() && it->second.isString())
        name = *it->second.getIf<std::string>();
    else
        name = bundleURL_.deletingPathExtension().lastPathComponent();
    // A name containing "/" is refused, so the lookup cannot leave MacOS or the root.
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    // Example: a deep Foo.bundle without CFBundleExecutable looks for
    // Foo.bundle/Contents/MacOS/Foo, and the file must be a regular file.
    std::string path = bundleURL_.path() + (deep_ ? "/Contents/MacOS/" : "/") + name;
    if (!isRegularFile(path)) return std::nullopt;
    return URL::fileURLWithPath(path, false);
}

std::optional<URL> Bundle::builtInPlugInsURL() const {
    // The URL is built from the layout alone; whether the folder exists is not checked.
    return URL::fileURLWithPath(bundleURL_.path() + (deep_ ? "/Contents/PlugIns" : "/PlugIns"),
                                true);
}

std::optional<std::string> Bundle::bundleIdentifier() const {
    if (auto it = info_.find("CFBundleIdentifier"); it != info_.end())
        if (auto s = it->second.getIf<std::string>(); s && !s->empty()) return *s;
    return std::nullopt;
}

std::optional<PropertyList> Bundle::objectForInfoDictionaryKey(const std::string& key) const {
    if (auto it = info_.find(key); it != info_.end()) return it->second;
    return std::nullopt;
}

std::vector<std::string> Bundle::localizations() const { return localizations_; }

std::string Bundle::developmentLocalization() const {
    if (auto it = info_.find("CFBundleDevelopmentRegion"); it != info_.end())
        if (auto s = it->second.getIf<std::string>(); s && !s->empty()) return *s;
    return "en";
}

std::vector<std::string> Bundle::preferredLocalizations() const {
    auto result = StringsTable::preferredLocalizations(
        localizations_, StringsTable::preferredLanguages(), developmentLocalization());
    // Falls back to the development localization so callers always get at least one language.
    if (result.empty()) result.push_back(developmentLocalization());
    return result;
}

std::vector<std::string> Bundle::resourceFolders(std::string_view subdirectory) const {
    const std::string resources = resourceURL_->path();
    // The unlocalized folder first, then the localized ones in order of preference.
    std::vector<std::string> folders{joined(resources, subdirectory)};
    std::vector<std::string> languages = preferredLocalizations();
    // The development language and Base are always searched, after the preferred ones. The seen
    // set drops repeats: preferred fr, en with development en gives the folders fr, en, Base.
    languages.push_back(developmentLocalization());
    languages.push_back("Base");
    std::set<std::string> seen;
    for (const auto& language : languages)
        if (seen.insert(language).second)
            folders.push_back(joined(resources + "/" + language + ".lproj", subdirectory));
    return folders;
}

std::optional<URL> Bundle::urlForResource(std::string_view name, std::string_view extension,
                                          std::string_view subdirectory) const {
    if (!resourceURL_) return std::nullopt;
    // With no name, the first file with the extension is used, following the folder and name order
    // of urlsForResources.
    if (name.empty()) {
        if (extension.empty()) return std::nullopt;
        auto all = urlsForResources(extension, subdirectory);
        if (all.empty()) return std::nullopt;
        return all.front();
    }
    std::string file(name);
    if (!extension.empty()) file += "." + std::string(extension);
    for (const auto& folder : resourceFolders(subdirectory)) {
        std::string path = folder + "/" + file;
        // Folders are tried in resourceFolders order, so an unlocalized file wins over a localized
        // one. exists also accepts a folder by that name.
        if (exists(path)) return URL::fileURLWithPath(path);
    }
    return std::nullopt;
}

std::vector<URL> Bundle::urlsForResources(std::string_view extension,
                                          std::string_view subdirectory) const {
    std::vector<URL> result;
    if (!resourceURL_) return result;
    const std::string suffix = extension.empty() ? std::string() : "." + std::string(extension);
    std::set<std::string> names;  // a localized file does not repeat an unlocalized one
    for (const auto& folder : resourceFolders(subdirectory)) {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir) continue;
        std::vector<std::string> found;
        while (auto* entry = ::readdir(dir)) {
            std::string n = entry->d_name;
            if (n == "." || n == "..") continue;
            // The name must be longer than the suffix, so a file named only ".png" is not counted
            // as a png.
            if (!suffix.empty() && (n.size() <= suffix.size() || !n.ends_with(suffix))) continue;
            found.push_back(n);
        }
        ::closedir(dir);
        // Names are sorted within each folder, and folders keep their search order, so the result
        // is grouped by folder and sorted within each group.
        std::sort(found.begin(), found.end());
        for (const auto& n : found)
            if (names.insert(n).second) result.push_back(URL::fileURLWithPath(folder + "/" + n));
    }
    return result;
}

std::string Bundle::localizedString(std::string_view key, std::string_view value,
                                    std::string_view table) const {
    // Without a resource folder there is no table to read, so the value, or the key when the value
    // is empty, is returned as it is.
    if (!resourceURL_) return value.empty() ? std::string(key) : std::string(value);
    return StringsTable::localizedString(*resourceURL_, preferredLocalizations(),
                                         developmentLocalization(), std::string(key),
                                         std::string(value), std::string(table));
}

}  // namespace sys
