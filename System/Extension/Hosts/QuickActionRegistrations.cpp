/*
 * Keeps the record of installed registrations as a JSON manifest and drives each host's install
 * and remove around it. Every public call first takes an exclusive file lock beside the manifest
 * (Locked). It then reads the whole manifest, changes the entry for one host and action pair, and
 * writes the manifest back by replacing the file. A reinstall takes the old registration away
 * first and carries over the folders that could not be removed, so they are still treated as ours.
 */
#include "System/Extension/Hosts/QuickActionRegistrations.h"

#include <unistd.h>

#include <cerrno>

#include <nlohmann/json.hpp>

#include "System/Extension/Hosts/QuickActionTexts.h"
#include "System/Foundation/FileLock.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

using Json = nlohmann::json;

// One manifest record: the host's identifier, the action's identifier, and what the install left
// behind.
struct Entry {
    std::string host;
    std::string action;
    FileManagerHost::Registration registration;
};

// Any parse or shape error is reported this way before anything is touched, so a broken manifest
// blocks every install and removal until the file is removed.
Error damagedManifest(const std::string& path) {
    return QuickActionTexts::error(NSFileReadCorruptFileError, "quickActionsListDamaged",
                                   "The list of installed quick actions \"%@\" is damaged; nothing was changed. Remove "
                                   "it to start afresh.",
                                   {path});
}

std::vector<Entry> readManifest(const std::string& path) {
    auto bytes = FileManager::defaultManager().contents(path);
    // When the manifest gives no contents, the list is empty rather than damaged.
    if (!bytes) return {};
    std::vector<Entry> entries;
    try {
        const auto json = Json::parse(bytes->string());
        // at() throws on a missing key and get<> throws on a wrong type, and both are caught
        // below; the optional fields fall back to defaults through value().
        for (const auto& item : json.at("registrations")) {
            Entry entry;
            entry.host = item.at("host").get<std::string>();
            entry.action = item.at("action").get<std::string>();
            entry.registration.path = item.at("path").get<std::string>();
            entry.registration.contents = item.value("contents", "");
            entry.registration.entryId = item.value("entryId", "");
            entry.registration.createdFile = item.value("createdFile", false);
            entry.registration.createdFolders = item.value("createdFolders", std::vector<std::string>{});
            entries.push_back(std::move(entry));
        }
    } catch (const Json::exception&) {
        throw damagedManifest(path);
    }
    return entries;
}

void writeManifest(const std::string& path, const std::vector<Entry>& entries) {
    Json list = Json::array();
    for (const auto& entry : entries) {
        list.push_back({{"host", entry.host},
                        {"action", entry.action},
                        {"path", entry.registration.path},
                        {"contents", entry.registration.contents},
                        {"entryId", entry.registration.entryId},
                        {"createdFile", entry.registration.createdFile},
                        {"createdFolders", entry.registration.createdFolders}});
    }
    // The version is written, but readManifest never checks it.
    const std::string bytes = Json{{"version", 1}, {"registrations", list}}.dump(2) + "\n";
    // The whole file is replaced rather than written in place, with mode 0600.
    replaceFileAtomically(path, bytes.data(), bytes.size(), 0600, Durability::durable);
}

std::vector<Entry>::iterator find(std::vector<Entry>& entries, const QuickAction& action, const FileManagerHost& host) {
    return std::find_if(entries.begin(), entries.end(), [&](const Entry& entry) {
        // Matching uses the two identifiers only, so an action whose program has moved still finds
        // its old entry.
        return entry.host == host.identifier() && entry.action == action.identifier;
    });
}

// Takes the registration away, then the folders made for it that are left empty (rmdir
// removes nothing else); gives back those that stay.
std::vector<std::string> takeAway(const FileManagerHost& host, const FileManagerHost::Registration& registration) {
    host.remove(registration);
    std::vector<std::string> staying;
    // Walks innermost first, because createdFolders lists outermost first and rmdir removes only
    // empty folders; e.g. [a, a/b] tries a/b, then a. Inserting at the front keeps the folders
    // that stay in outermost-first order, and ENOENT counts as already gone.
    for (auto folder = registration.createdFolders.rbegin(); folder != registration.createdFolders.rend(); ++folder) {
        if (::rmdir(folder->c_str()) != 0 && errno != ENOENT) staying.insert(staying.begin(), *folder);
    }
    return staying;
}

// The manifest's folder exists and its lock is held for the life of the object.
struct Locked {
    // The comma expression creates the folder before the lock file inside it is opened; mode 0700
    // applies to that folder.
    Locked() : lock((makeFolders(xdgDataHome() + "/corvale", 0700), QuickActionRegistrations::manifestPath() + ".lock"),
                    FileLock::Kind::exclusive) {}
    FileLock lock;
};

}  // namespace

std::string QuickActionRegistrations::manifestPath() { return xdgDataHome() + "/corvale/quick-actions.json"; }

bool QuickActionRegistrations::isInstalled(const QuickAction& action, const FileManagerHost& host) {
    // Even a lookup takes the exclusive lock, so it waits for any install or remove in progress in
    // another process.
    Locked locked;
    auto entries = readManifest(manifestPath());
    return find(entries, action, host) != entries.end();
}

void QuickActionRegistrations::install(const QuickAction& action, const FileManagerHost& host) {
    Locked locked;
    const auto path = manifestPath();
    auto entries = readManifest(path);
    std::vector<std::string> stillOurs;
    if (auto it = find(entries, action, host); it != entries.end()) {
        // The old registration goes first and the manifest is written without it, so if the new
        // install throws, the manifest still matches the files.
        stillOurs = takeAway(host, it->registration);
        entries.erase(it);
        writeManifest(path, entries);
    }
    // If host.install throws, the exception leaves this function before the entry is added.
    Entry entry{host.identifier(), action.identifier, host.install(action)};
    // Folders of ours that held something of the user's are still ours to remove when empty.
    auto& folders = entry.registration.createdFolders;
    // The carried-over folders go in front, so takeAway's reverse walk tries the new install's
    // folders before them.
    folders.insert(folders.begin(), stillOurs.begin(), stillOurs.end());
    entries.push_back(entry);
    try {
        writeManifest(path, entries);
    } catch (const Error&) {
        // Unremembered, it could never be taken away again.
        host.remove(entry.registration);
        throw;
    }
}

void QuickActionRegistrations::remove(const QuickAction& action, const FileManagerHost& host) {
    Locked locked;
    const auto path = manifestPath();
    auto entries = readManifest(path);
    auto it = find(entries, action, host);
    // With no entry there is nothing to remove, and the manifest is not rewritten.
    if (it == entries.end()) return;
    // Folders that stay are dropped together with the entry here, unlike in install, where they
    // are carried over.
    takeAway(host, it->registration);
    entries.erase(it);
    writeManifest(path, entries);
}

}  // namespace sys
