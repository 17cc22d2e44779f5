#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sys {

// One release of an appcast feed: an RSS item with the updater's own elements and its
// enclosure, the archive that holds the new bundle.
struct SUAppcastItem {
    std::string title;
    // The RSS publication date as the feed writes it.
    std::string dateString;
    // The build version compared with the bundle's "CFBundleVersion"; never empty in a
    // parsed item.
    std::string versionString;
    // The version shown to people ("CFBundleShortVersionString"); empty when not given.
    std::string displayVersionString;
    std::string minimumSystemVersion;
    std::string releaseNotesURL;
    // The item's description, often HTML.
    std::string itemDescription;
    // The release's channel; empty for the default channel, which everyone gets.
    std::string channel;
    // The operating system the enclosure is for ("linux", "macos", "windows"); empty means
    // this system.
    std::string os;
    bool criticalUpdate = false;
    // Below this version the update is critical; empty when it is critical for everyone.
    std::string criticalVersion;

    // The enclosure.
    std::string fileURL;
    // The archive's length in bytes; nullopt when the feed gives none or not a number.
    std::optional<std::uint64_t> contentLength;
    std::string type;
    // The base64 Ed25519 signature of the archive; empty when unsigned.
    std::string edSignature;

    // The version to show: the display version, else the build version.
    const std::string& displayVersion() const {
        return displayVersionString.empty() ? versionString : displayVersionString;
    }
    // Critical for a bundle of `hostVersion`.
    bool isCriticalUpdate(const std::string& hostVersion) const;
};

}  // namespace sys
