/*
 * Keeps CorvaleApp's process-wide facts in one State behind a single mutex, and implements its
 * file, link and launch helpers. Each State getter and setter goes through read, write or lazily,
 * and each of these holds the lock for one field. lazily fills bundle- and defaults-derived fields
 * on their first read, so a setter called earlier wins over the bundle. landedCorvale is the
 * launch entry: it records the store identifier, bumps the stored counter, then sets the machine
 * identity, the dev flag and the channel together. Sandbox paths hang off the parent of Documents,
 * and some helpers create folders on demand, reporting failures without throwing.
 */
#include "CorvaleKit/foundation/CorvaleApp.h"

#include <sys/utsname.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <iostream>
#include <mutex>

#include "CorvaleKit/foundation/BundleExt.h"
#include "CorvaleKit/foundation/KitDefaults.h"
#include "CorvaleKit/foundation/StringExt.h"
#include "System/Foundation/Bundle.h"
#include "System/Base/Fatal.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/HardwareUUID.h"
#include "System/Foundation/Locale.h"
#include "System/Foundation/UserDefaults.h"

namespace corvale {

namespace {

// The maker's settings.
constexpr const char* kTeamId = "T7Q4M2K9VX";
// Defaults for the link settings; the setters change only the State copies, never these constants.
constexpr const char* kStoreWebHost = "apps.apple.com";
constexpr const char* kDeveloperPageURL = "https://apps.apple.com/developer/torvane/id1604721369";
constexpr const char* kWebSearchHomeURL = "https://duckduckgo.com";
constexpr const char* kSupportMailAddress = "support@torvane.com";
constexpr const char* kStoreLookupServiceURL = "https://itunes.apple.com";

// These initial values are what resetForTesting restores. The optionals start empty so that lazily
// fills them on first use.
struct State {
    std::optional<std::string> version;
    std::optional<std::int64_t> buildNo;
    std::optional<std::string> bundleID;
    std::string teamId = kTeamId;
    // No development machine is known to this build; the maker fills the list in.
    std::vector<std::string> devDeviceIds;
    ReleaseChannel releaseChannel = ReleaseChannel::appstore;
    bool isDevDevices = false;
    bool isHasNewVersion = false;
    std::optional<std::int64_t> startupTimesInDefaults;
    std::string machineUUID;
    MyAppsId currentAppId = MyAppsId::unset;
    std::string storeWebHost = kStoreWebHost;
    std::string developerPageURL = kDeveloperPageURL;
    std::string webSearchHomeURL = kWebSearchHomeURL;
    std::string supportMailAddress = kSupportMailAddress;
    std::string storeLookupServiceURL = kStoreLookupServiceURL;
};

// One lock guards every field. A compute lambda passed to lazily runs while it is held, so that
// lambda must not call the getters or setters here, since the non-recursive mutex would deadlock.
std::mutex stateMutex;

State& state() {
    static State s;
    return s;
}

// Runs `f` on the state under the lock and hands back its result.
template <class F>
auto withState(F&& f) {
    // The lock is held for the whole call of f, so several fields change as one step.
    std::lock_guard lock(stateMutex);
    return f(state());
}

// A value worked out at its first read and kept.
template <class T, class F>
T lazily(std::optional<T> State::*field, F&& compute) {
    std::lock_guard lock(stateMutex);
    auto& slot = state().*field;
    // The check and the fill share one lock hold, so two first reads at once compute the value
    // only once.
    if (!slot) slot = compute();
    return *slot;
}

template <class T>
T read(T State::*field) {
    std::lock_guard lock(stateMutex);
    // Returns a copy taken under the lock, so a caller never sees a half-written string or vector.
    return state().*field;
}

template <class T, class U>
void write(T State::*field, U&& value) {
    // The value is forwarded, so strings and vectors passed as temporaries are moved in.
    std::lock_guard lock(stateMutex);
    state().*field = std::forward<U>(value);
}

// A sign and digits, nothing else, within 64 bits.
std::int64_t decimalInteger(std::string_view text) {
    // from_chars takes a leading '-' but not '+', so one '+' is stripped by hand: "+12" gives 12,
    // while "+-3", "++3" and "" give 0.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') return 0;  // one sign at most
    }
    if (text.empty() || text.front() == '+') return 0;
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Trailing text or overflow gives 0: "12a" stops at 'a', and a 20-digit number is out of
    // range.
    if (ec != std::errc() || end != text.data() + text.size()) return 0;
    return value;
}

// Creation errors are reported and otherwise left alone: the caller gets the URL all the same
// and meets the problem when it writes there.
void createFolder(const sys::URL& url) {
    try {
        sys::FileManager::defaultManager().createDirectory(url, true);
    } catch (const sys::Error& e) {
        // The error goes to stderr only; the caller still gets the URL.
        std::cerr << "Unable to create " << url.path() << ": " << e.localizedDescription() << "\n";
    }
}

// A sandbox folder beside Documents, created when nothing is there.
sys::URL createdSandboxFolder(const std::string& name) {
    const auto url = CorvaleApp::getAppSanboxSubFolder(name);
    // Only existence is tested, so whatever is already at the path is left as it is.
    if (!sys::FileManager::defaultManager().fileExists(url.path())) createFolder(url);
    return url;
}

}  // namespace

std::string CorvaleApp::version() {
    // An empty string is cached too, so a bundle without the key is not asked again.
    return lazily(&State::version, [] { return shortVersionText(sys::Bundle::main()).value_or(""); });
}
void CorvaleApp::setVersion(std::string value) { write(&State::version, std::move(value)); }

std::int64_t CorvaleApp::buildNo() {
    // A missing key parses as "0", giving 0.
    return lazily(&State::buildNo,
                  [] { return decimalInteger(buildVersionText(sys::Bundle::main()).value_or("0")); });
}
void CorvaleApp::setBuildNo(std::int64_t value) { write(&State::buildNo, value); }

std::string CorvaleApp::bundleID() {
    return lazily(&State::bundleID, [] {
        auto identifier = sys::Bundle::main().bundleIdentifier();
        // There is no fallback: a bundle without an identifier ends the process.
        if (!identifier) sys::fatal("the main bundle has no bundle identifier");
        return *identifier;
    });
}
void CorvaleApp::setBundleID(std::string value) { write(&State::bundleID, std::move(value)); }

std::string CorvaleApp::teamId() { return read(&State::teamId); }
void CorvaleApp::setTeamId(std::string value) { write(&State::teamId, std::move(value)); }

std::vector<std::string> CorvaleApp::devDeviceIds() { return read(&State::devDeviceIds); }
void CorvaleApp::setDevDeviceIds(std::vector<std::string> value) { write(&State::devDeviceIds, std::move(value)); }

ReleaseChannel CorvaleApp::releaseChannel() { return read(&State::releaseChannel); }
void CorvaleApp::setReleaseChannel(ReleaseChannel value) { write(&State::releaseChannel, value); }

bool CorvaleApp::isDevDevices() { return read(&State::isDevDevices); }
void CorvaleApp::setIsDevDevices(bool value) { write(&State::isDevDevices, value); }

bool CorvaleApp::isHasNewVersion() { return read(&State::isHasNewVersion); }
void CorvaleApp::setIsHasNewVersion(bool value) { write(&State::isHasNewVersion, value); }

std::int64_t CorvaleApp::startupTimesInDefaults() {
    // Read after landedCorvale, this includes the current launch; read before it, the older count
    // stays cached.
    return lazily(&State::startupTimesInDefaults, [] { return KitDefaults::corvale_startup().value(); });
}
void CorvaleApp::setStartupTimesInDefaults(std::int64_t value) { write(&State::startupTimesInDefaults, value); }

std::string CorvaleApp::machineUUID() { return read(&State::machineUUID); }
void CorvaleApp::setMachineUUID(std::string value) { write(&State::machineUUID, std::move(value)); }

std::string CorvaleApp::appDisplayName() { return infoDictionaryText(sys::Bundle::main(), "CFBundleDisplayName").value_or(""); }

std::int64_t CorvaleApp::getAppstoreAppId() { return read(&State::currentAppId).rawValue(); }

// True only when the cached count is 1, which needs the first read to come after landedCorvale
// counted this launch.
bool CorvaleApp::isFirstTimeStartInDefaults() { return startupTimesInDefaults() == 1; }

std::int64_t CorvaleApp::getCorvaleAppStartCount() { return KitDefaults::corvale_startup().value(); }

bool CorvaleApp::isDevDevicesOrDevTester() {
    // Either this machine is in the dev list, or the dev-tester default is on.
    return isDevDevices() || KitDefaults::sys_dev_tester().value();
}

bool CorvaleApp::isXCodePreviewMode() {
    const char* value = std::getenv("XCODE_RUNNING_FOR_PREVIEWS");
    // Only the exact value "1" counts; an unset or different value is false.
    return value && std::string_view(value) == "1";
}

bool CorvaleApp::isAppleSilicon() {
    utsname info{};
    // A failing uname counts as not ARM.
    if (uname(&info) != 0) return false;
    // Linux names the same architecture "aarch64".
    const std::string_view machine(info.machine);
    return machine == "arm64" || machine == "aarch64";
}

std::string CorvaleApp::hardwareUUID() { return sys::HardwareUUID::platformUUID(); }

std::string CorvaleApp::getAppCurrentLang() {
    return sys::Locale::current().languageCode().value_or("en");
}

std::string CorvaleApp::getLanguageCode() { return getAppCurrentLang(); }

bool CorvaleApp::isSystemDarkMode() {
    // A missing value does not equal "Dark", so it reads as not dark.
    return sys::UserDefaults::standard().stringForKey("AppleInterfaceStyle") == "Dark";
}

void CorvaleApp::landedCorvale(MyAppsId appstoreId, ReleaseChannel channel) {
    // The store identifier is written under its own lock hold, before the counter and identity
    // updates.
    write(&State::currentAppId, appstoreId);
    const auto& counter = KitDefaults::corvale_startup();
    // The counter is read and written back in the user defaults, outside the state lock.
    counter.set(counter.value() + 1);
    // The UUID is fetched before the lock is taken; the lambda then sets identity, dev flag and
    // channel in one hold, so readers see them together.
    const auto uuid = hardwareUUID();
    withState([&](State& s) {
        s.machineUUID = uuid;
        // devDeviceIds must be filled before this call; it starts empty, so isDevDevices stays
        // false otherwise.
        s.isDevDevices =
            std::find(s.devDeviceIds.begin(), s.devDeviceIds.end(), uuid) != s.devDeviceIds.end();
        s.releaseChannel = channel;
    });
}

sys::URL CorvaleApp::getAppDocumentPath() {
    auto& files = sys::FileManager::defaultManager();
    const auto urls = files.urls(sys::SearchPathDirectory::documentDirectory);
    // The first reported documents folder is used; with none, ~/Documents is built by hand.
    if (!urls.empty()) return urls.front();
    return files.homeDirectoryForCurrentUser().appendingPathComponent("Documents", true);
}

sys::URL CorvaleApp::getAppDocumentSubFolderPath(const std::string& subFolderName) {
    const auto url = getAppDocumentPath().appendingPathComponent(subFolderName, true);
    bool isDirectory = false;
    // A plain file at that path also leads to a creation attempt.
    if (!sys::FileManager::defaultManager().fileExists(url.path(), &isDirectory) || !isDirectory)
        createFolder(url);
    return url;
}

sys::URL CorvaleApp::getAppSanboxLogsPath() { return getAppSanboxSubFolder("logs"); }

sys::URL CorvaleApp::getAppSanboxSubFolder(const std::string& folderName) {
    // The parent of Documents: "/base/Documents" with "logs" gives "/base/logs".
    return getAppDocumentPath().deletingLastPathComponent().appendingPathComponent(folderName, true);
}

sys::URL CorvaleApp::getAppSanboxProjectsPath() { return createdSandboxFolder("projects"); }
sys::URL CorvaleApp::getAppSanboxTaskPath() { return createdSandboxFolder("tasks"); }
sys::URL CorvaleApp::getAppSanboxAssetFilesPath() { return createdSandboxFolder("assetFiles"); }
sys::URL CorvaleApp::getAppSanboxExportFilesPath() { return createdSandboxFolder("export"); }
sys::URL CorvaleApp::getAppSanboxBackupFilesPath() { return createdSandboxFolder("backup"); }

sys::URL CorvaleApp::getSandboxAssetFileUrl(const std::string& fileName, const std::string& fileExt) {
    // ("intro", "json") gives <assetFiles>/intro.json; the asset folder is created first when it
    // is missing.
    return getAppSanboxAssetFilesPath().appendingPathComponent(fileName).appendingPathExtension(fileExt);
}

void CorvaleApp::copyBundleFileToSandboxAssetFilesFolder(const std::string& fileName,
                                                         const std::string& fileExt) {
    const auto destination = getSandboxAssetFileUrl(fileName, fileExt);
    auto& files = sys::FileManager::defaultManager();
    // An existing destination is never overwritten, so a newer bundle resource is not copied
    // again.
    if (files.fileExists(destination.path())) {
        std::cout << "Asset files already exist" << std::endl;
        return;
    }
    const auto source = sys::Bundle::main().urlForResource(fileName, fileExt);
    if (!source) {
        std::cout << "Source File not found " << fileName << "." << fileExt << std::endl;
        return;
    }
    try {
        // Copy failures are printed, not thrown; the void return gives the caller no way to tell
        // them apart from success.
        files.copyItem(*source, destination);
    } catch (const sys::Error&) {
        std::cout << "Unable to copy file " << source->absoluteString() << " to "
                  << destination.absoluteString() << std::endl;
    }
}

std::optional<sys::URL> CorvaleApp::getAppStoreURL(MyAppsId appstoreId) {
    const auto text =
        "https://" + storeWebHost() + "/app/id" + std::to_string(appstoreId.rawValue());
    auto url = sys::URL::string(text);
    // Prints, and still returns the empty result.
    if (!url) std::cout << "Invalid URL" << std::endl;
    return url;
}

void CorvaleApp::openMoreOfMyAppsJumpAppStore() { openAsURL(developerPageURL()); }

void CorvaleApp::openAppIssueWebSite(MyAppsId appId) {
    const auto issue = appId.issue();
    // A product with no issue page opens the web-search home page instead.
    openAsURL(issue ? issue->rawValue() : webSearchHomeURL());
}

// The product identifier is ignored; every product mails the same address.
void CorvaleApp::mailSupport(MyAppsId) { openAsURL("mailto:" + supportMailAddress()); }

std::string CorvaleApp::storeWebHost() { return read(&State::storeWebHost); }
void CorvaleApp::setStoreWebHost(std::string value) { write(&State::storeWebHost, std::move(value)); }

std::string CorvaleApp::developerPageURL() { return read(&State::developerPageURL); }
void CorvaleApp::setDeveloperPageURL(std::string value) { write(&State::developerPageURL, std::move(value)); }

std::string CorvaleApp::webSearchHomeURL() { return read(&State::webSearchHomeURL); }
void CorvaleApp::setWebSearchHomeURL(std::string value) { write(&State::webSearchHomeURL, std::move(value)); }

std::string CorvaleApp::supportMailAddress() { return read(&State::supportMailAddress); }
void CorvaleApp::setSupportMailAddress(std::string value) { write(&State::supportMailAddress, std::move(value)); }

std::string CorvaleApp::storeLookupServiceURL() { return read(&State::storeLookupServiceURL); }
void CorvaleApp::setStoreLookupServiceURL(std::string value) {
    write(&State::storeLookupServiceURL, std::move(value));
}

void CorvaleApp::resetForTesting() {
    // A fresh State restores every default and empties the lazy fields; the launch counter in the
    // user defaults is untouched.
    withState([](State& s) { s = State{}; });
}

}  // namespace corvale
