/*
 * Checks the app store for a newer version of the running app and, when one is found, offers to
 * open its store page. checkStoreIsHasNewVersion runs the check only on some launches and only
 * when a store id is registered, then calls isUpdateAvailable. isUpdateAvailable reads the version
 * and identifier from the main bundle, requests the lookup service, and passes the answer body to
 * compareWithStore. The verdict reaches the caller's completion from inside the data task's
 * callback; only the new-version flag and the alert are posted to the main queue.
 */
#include <syslog.h>

#include <nlohmann/json.hpp>

#include "CorvaleKit/foundation/BundleExt.h"
#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/KText.h"
#include "CorvaleKit/foundation/KitAlertTexts.h"
#include "CorvaleKit/foundation/VersionError.h"
#include "System/AppKit/NSAlert.h"
#include "System/AppKit/NSWorkspace.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/Bundle.h"
#include "System/Foundation/JSONValue.h"
#include "System/Foundation/URLSession.h"

namespace corvale {

namespace {

// A lookup answer is a few kilobytes; a larger one is not the store's.
constexpr std::size_t kMaximumLookupAnswer = 1024 * 1024;
constexpr double kLookupTimeout = 60;

MyAppsId registeredProduct() {
    // A raw id that fromRawValue rejects also becomes MyAppsId::unset, so callers test one value
    // for both "never set" and "not valid".
    return MyAppsId::fromRawValue(CorvaleApp::getAppstoreAppId()).value_or(MyAppsId::unset);
}

// The store's version of the product, from its lookup answer: {"results": [{"version": ...}]}.
std::optional<std::string> storeVersion(const sys::Data& body) {
    // A sys::Error thrown while reading this body is caught in compareWithStore. A missing field
    // comes back as an empty optional.
    return sys::JSONValue::fromData(body)["results"][std::size_t{0}]["version"].asString();
}

// Whether the store offers a newer version, or why that cannot be told.
std::pair<std::optional<bool>, sys::ErrorPtr> compareWithStore(const std::string& running,
                                                               const std::optional<sys::Data>& body) {
    // A callback with neither a body nor a transport error is reported as an invalid response.
    if (!body) return {std::nullopt, sys::makeError(VersionError::invalidResponse())};
    std::optional<std::string> store;
    try {
        store = storeVersion(*body);
    } catch (const sys::Error& error) {
        // A bare value ("1.2.3", 42) is JSON all the same, only not an answer.
        const auto* bytes = body->bytes();
        // When nlohmann accepts the body as JSON, the thrown error is dropped and `store` stays
        // empty, so the check below reports invalidResponse instead. Only a body that is not JSON
        // keeps the parse error.
        if (!nlohmann::json::accept(bytes, bytes + body->count())) return {std::nullopt, sys::makeError(error)};
    }
    // This also covers an answer with no results or no version string.
    if (!store) return {std::nullopt, sys::makeError(VersionError::invalidResponse())};
    // Text order, as the store check has always compared: 1.10 sorts before 1.9.
    return {running < *store, nullptr};
}

void showUpgradeAlert() {
    sys::NSAlert alert;
    alert.messageText = corvaleTextNewVersionAvaliable();
    alert.addButton(corvaleTextUpgrade());
    alert.addButton(corvaleTextLater());
    alert.alertStyle = sys::NSAlert::Style::warning;
    // 1000 is AppKit's return code for the first added button, Upgrade; Later or any other outcome
    // returns without opening anything.
    if (alert.runModal() != 1000) return;
    // When no store URL can be made for the id, nothing opens.
    if (auto page = CorvaleApp::getAppStoreURL(registeredProduct())) sys::NSWorkspace::shared().open(*page);
}

}  // namespace

void CorvaleApp::checkStoreIsHasNewVersion(VersionCheckCompletion completion) {
    // Start counts 0, 7, 14 and so on pass; any other count returns at once, and then the
    // completion is never called.
    if (getCorvaleAppStartCount() % 7 != 0) return;
    // With no store id, the user gets a modal request to set it, and the completion is not called.
    if (registeredProduct() == MyAppsId::unset) {
        sys::NSAlert alert;
        alert.messageText = corvaleTextPleaseInitAppId();
        alert.addButton(KText::sysOK());
        alert.alertStyle = sys::NSAlert::Style::warning;
        alert.runModal();
        return;
    }
    // Only the synchronous throws of isUpdateAvailable land in the catch below; request failures
    // arrive through the callback.
    try {
        isUpdateAvailable([completion = std::move(completion)](std::optional<bool> isNewer, sys::ErrorPtr error) {
            if (error) {
                // The error is only logged here and still reaches the completion below.
                syslog(LOG_NOTICE, "store version check: %s", error->localizedDescription().c_str());
            } else if (isNewer == true) {
                sys::DispatchQueue::main().async([] {
                    setIsHasNewVersion(true);
                    showUpgradeAlert();
                });
            }
            // Called right away, without waiting for the main-queue block above.
            if (completion) completion(isNewer, error);
        });
    } catch (const sys::Error&) {
        // A bundle without version or identifier has nothing to compare: no check.
    }
}

// Returns the resumed task so a caller can hold it; checkStoreIsHasNewVersion ignores it.
std::shared_ptr<sys::URLSessionDataTask> CorvaleApp::isUpdateAvailable(VersionCheckCompletion completion) {
    const auto& bundle = sys::Bundle::main();
    const auto running = shortVersionText(bundle);
    const auto identifier = infoDictionaryText(bundle, "CFBundleIdentifier");
    if (!running || !identifier) throw VersionError::invalidBundleInfo();
    // If the joined text is not a valid URL, the same invalidBundleInfo error is thrown.
    const auto address = sys::URL::string(storeLookupServiceURL() + "/lookup?bundleId=" + *identifier);
    if (!address) throw VersionError::invalidBundleInfo();

    sys::URLRequest request(*address, kLookupTimeout);
    // Caps the body at 1 MiB, the kMaximumLookupAnswer limit.
    request.maximumResponseSize = kMaximumLookupAnswer;
    auto task = sys::URLSession::shared().dataTask(
        request, [running = *running, completion = std::move(completion)](
                     std::optional<sys::Data> body, std::shared_ptr<const sys::HTTPURLResponse>, sys::ErrorPtr error) {
            // Without a completion there is no one to tell, so the body is not even parsed.
            if (!completion) return;
            // A transport error is passed on with no verdict.
            if (error) return completion(std::nullopt, error);
            auto [isNewer, problem] = compareWithStore(running, body);
            completion(isNewer, problem);
        });
    task->resume();
    return task;
}

}  // namespace corvale
