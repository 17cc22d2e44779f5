/*
 * Maps assertion type names onto power-assertion kinds, holds them through the platform
 * integration's backend, and keeps each under an identifier in a process-wide table.
 * createWithName asks the backend before taking the lock, then hands out the next identifier.
 * release removes the entry under the lock and calls the backend outside it. An exit handler,
 * registered on the first create that reaches the table, empties it and gives back every cookie
 * still held.
 */
#include "System/Services/IOPMAssertion.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "System/AppKit/ApplicationName.h"
#include "System/AppKit/PlatformIntegration.h"

namespace sys {

namespace {

struct Held {
    std::shared_ptr<PowerAssertionBackend> backend;  // the one that holds it, even after a switch
    std::optional<std::uint32_t> cookie;             // none at level off
};

struct Assertions {
    std::mutex mutex;
    // Identifiers start at 1 and increase with each create that succeeds.
    IOPMAssertionID next = 1;
    std::map<IOPMAssertionID, Held> held;
};

// Never destroyed: the exit handler reads it.
Assertions& assertions() {
    static auto* a = new Assertions;
    return *a;
}

void releaseAllAtExit() {
    std::map<IOPMAssertionID, Held> held;
    {
        std::lock_guard lock(assertions().mutex);
        // Swapping empties the table, so a release running alongside exit finds nothing to give
        // back.
        held.swap(assertions().held);
    }
    for (auto& [id, assertion] : held)
        if (assertion.cookie) assertion.backend->uninhibit(*assertion.cookie);
}

std::optional<PowerAssertionKind> kindOf(const std::string& type) {
    // Two type names map onto each kind; any other text is rejected as a bad argument.
    if (type == kIOPMAssertionTypeNoDisplaySleep || type == kIOPMAssertionTypePreventUserIdleDisplaySleep)
        return PowerAssertionKind::preventDisplaySleep;
    if (type == kIOPMAssertionTypeNoIdleSleep || type == kIOPMAssertionTypePreventUserIdleSystemSleep)
        return PowerAssertionKind::preventIdleSystemSleep;
    return std::nullopt;
}

}  // namespace

IOReturn IOPMAssertion::createWithName(const std::string& type, std::uint32_t level, const std::string& name,
                                       IOPMAssertionID* id) {
    const auto kind = kindOf(type);
    if (!kind || !id) return kIOReturnBadArgument;
    // The backend is taken at create time and kept in the entry, so release reaches the same
    // backend even if the integration changes.
    Held assertion{PlatformIntegration::current()->powerAssertions(), std::nullopt};
    // At level off no backend call is made. Any other level, not only kIOPMAssertionLevelOn, holds
    // the assertion.
    if (level != kIOPMAssertionLevelOff) {
        assertion.cookie = assertion.backend->inhibit(applicationName(), name, *kind);
        // Nothing is stored on failure, so no identifier is used up.
        if (!assertion.cookie) return kIOReturnUnsupported;
    }
    std::lock_guard lock(assertions().mutex);
    static const bool exitHandler = [] { return std::atexit(releaseAllAtExit) == 0; }();
    (void)exitHandler;
    *id = assertions().next++;
    assertions().held.emplace(*id, std::move(assertion));
    return kIOReturnSuccess;
}

IOReturn IOPMAssertion::release(IOPMAssertionID id) {
    Held assertion;
    {
        std::lock_guard lock(assertions().mutex);
        auto it = assertions().held.find(id);
        if (it == assertions().held.end()) return kIOReturnNotFound;
        // Taken out under the lock and given back after it, so the backend call never runs while
        // the table is locked.
        assertion = std::move(it->second);
        assertions().held.erase(it);
    }
    if (assertion.cookie) assertion.backend->uninhibit(*assertion.cookie);
    return kIOReturnSuccess;
}

}  // namespace sys
