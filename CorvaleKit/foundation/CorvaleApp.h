#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CorvaleKit/foundation/MyAppsId.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/URLSessionDataTask.h"

namespace corvale {

// How the product reaches its users.
enum class ReleaseChannel { appstore, gumroad };

// Facts about the running application and its small application-level actions: bundle
// facts, the launch registration and counter, the machine identity, the sandbox folders and
// the links to the store and the maker. All state is static, one copy per process, held in
// memory only (the launch counter lives in the user defaults).
class CorvaleApp {
public:
    CorvaleApp() = delete;

    // --- Settable state. The bundle facts are read from the main bundle at their first read.
    // "CFBundleShortVersionString" when it is text, else "".
    static std::string version();
    static void setVersion(std::string value);
    // "CFBundleVersion" as a decimal integer (a sign, then digits); 0 when missing, not
    // numeric or out of range.
    static std::int64_t buildNo();
    static void setBuildNo(std::int64_t value);
    // The main bundle's identifier; a bundle without one stops the process.
    static std::string bundleID();
    static void setBundleID(std::string value);
    // The maker's code-signing team.
    static std::string teamId();
    static void setTeamId(std::string value);
    // Hardware UUIDs of the maker's own development machines.
    static std::vector<std::string> devDeviceIds();
    static void setDevDeviceIds(std::vector<std::string> value);
    static ReleaseChannel releaseChannel();
    static void setReleaseChannel(ReleaseChannel value);
    static bool isDevDevices();
    static void setIsDevDevices(bool value);
    // Set by the store version check when the store has a newer version.
    static bool isHasNewVersion();
    static void setIsHasNewVersion(bool value);
    // The launch counter as it stood at the first read; not refreshed afterwards.
    static std::int64_t startupTimesInDefaults();
    static void setStartupTimesInDefaults(std::int64_t value);
    static std::string machineUUID();
    static void setMachineUUID(std::string value);

    // --- Bundle facts and flags.
    // "CFBundleDisplayName" when it is text, else "", read each time.
    static std::string appDisplayName();
    // The registered product's store identifier; 0 while none is registered.
    static std::int64_t getAppstoreAppId();
    static bool isFirstTimeStartInDefaults();
    // The stored launch counter, read at each call.
    static std::int64_t getCorvaleAppStartCount();
    static bool isDevDevicesOrDevTester();
    static bool isProductMode() { return true; }
    static bool isDebugMode() { return false; }
    // The design-time preview canvas runs the code with XCODE_RUNNING_FOR_PREVIEWS=1.
    static bool isXCodePreviewMode();
    // An ARM 64-bit machine.
    static bool isAppleSilicon();
    // The machine's UUID text, "Nil" when it cannot be read.
    static std::string hardwareUUID();
    // The current locale's language code, "en" when it has none.
    static std::string getAppCurrentLang();
    static std::string getLanguageCode();
    // "AppleInterfaceStyle" holds "Dark" in the user defaults.
    static bool isSystemDarkMode();

    // --- Launch registration: registers the product, counts the launch in
    // "corvale_startup", reads the machine identity and records the channel.
    static void landedCorvale(MyAppsId appstoreId, ReleaseChannel channel);

    // --- Sandbox folders.
    static sys::URL getAppDocumentPath();
    // Documents/<name>, created when missing.
    static sys::URL getAppDocumentSubFolderPath(const std::string& subFolderName);
    // The folder "logs" beside Documents; not created here.
    static sys::URL getAppSanboxLogsPath();
    // A folder beside Documents; not created here.
    static sys::URL getAppSanboxSubFolder(const std::string& folderName);
    // The named folders beside Documents, each created when missing.
    static sys::URL getAppSanboxProjectsPath();
    static sys::URL getAppSanboxTaskPath();
    static sys::URL getAppSanboxAssetFilesPath();
    static sys::URL getAppSanboxExportFilesPath();
    static sys::URL getAppSanboxBackupFilesPath();
    static sys::URL getSandboxAssetFileUrl(const std::string& fileName, const std::string& fileExt);
    // Copies a resource of the main bundle into the asset folder once; reports on the console.
    static void copyBundleFileToSandboxAssetFilesFolder(const std::string& fileName,
                                                        const std::string& fileExt);

    // --- Store and maker links.
    // "https://<store host>/app/id<identifier>"; prints "Invalid URL" and answers nullopt
    // when that is not a URL.
    static std::optional<sys::URL> getAppStoreURL(MyAppsId appstoreId);
    static void openMoreOfMyAppsJumpAppStore();
    // The product's issue tracker; the web-search home page for `unset`.
    static void openAppIssueWebSite(MyAppsId appId);
    // A new mail to the maker's support address (the same for every product).
    static void mailSupport(MyAppsId appId);

    // --- Store version check. The answer: whether the store offers a newer version than
    // the running one, or the error that kept the check from knowing.
    using VersionCheckCompletion = std::function<void(std::optional<bool> isNewer, sys::ErrorPtr error)>;
    // On every seventh launch (a launch counter of 0, 7, 14, ...), asks the store and, when
    // it has a newer version, sets isHasNewVersion() and offers the store page in an alert.
    // With no product registered it only shows an alert saying so (modal, on this thread,
    // which must be the main one). Returns at once; the completion runs on the URL session's
    // queue, and only when a lookup was made.
    static void checkStoreIsHasNewVersion(VersionCheckCompletion completion);
    // Looks up the running bundle's identifier at the store and compares the store's version
    // with the running one as texts. Throws VersionError (invalidBundleInfo) before any
    // request when the bundle lacks its version or identifier. The completion runs on the URL
    // session's queue: a malformed answer gives VersionError (invalidResponse).
    static std::shared_ptr<sys::URLSessionDataTask> isUpdateAvailable(VersionCheckCompletion completion);

    // --- Where the links point: settings with the maker's defaults.
    static std::string storeWebHost();  // host, or host:port
    static void setStoreWebHost(std::string value);
    static std::string developerPageURL();
    static void setDeveloperPageURL(std::string value);
    static std::string webSearchHomeURL();
    static void setWebSearchHomeURL(std::string value);
    static std::string supportMailAddress();
    static void setSupportMailAddress(std::string value);
    // The store's lookup service: scheme and host (and port); "/lookup" is asked there.
    static std::string storeLookupServiceURL();
    static void setStoreLookupServiceURL(std::string value);

    // Forgets every value, so the next reads start from the main bundle and the defaults
    // again (tests that change the main bundle).
    static void resetForTesting();
};

}  // namespace corvale
