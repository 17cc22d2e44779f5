/*
 * Stands in for desktop services when there is no desktop: each request writes a line to standard
 * error and reports failure, false or nullopt.
 */
#include "System/AppKit/HeadlessServices.h"

#include <cstdio>

namespace sys {

bool HeadlessServices::post(const DesktopNotification& notification) {
    std::fprintf(stderr, "notifications: no desktop to show \"%s\"\n", notification.title.c_str());
    return false;
}

// The unnamed first argument and the kind are ignored; only the reason is logged.
std::optional<std::uint32_t> HeadlessServices::inhibit(const std::string&, const std::string& reason,
                                                       PowerAssertionKind) {
    std::fprintf(stderr, "power: no desktop to keep awake for \"%s\"\n", reason.c_str());
    return std::nullopt;
}

bool HeadlessServices::openSettings(const URL& address) {
    std::fprintf(stderr, "settings: no settings page for %s\n", address.absoluteString().c_str());
    return false;
}

}  // namespace sys
