#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
    // The newest system the release runs on; empty when not given.
    std::string maximumSystemVersion;
    // The release notes' address, of the person's language when the feed offers several.
    std::string releaseNotesURL;
    // The item's web page (its RSS link).
    std::string infoURL;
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

    // An informational item tells of a release that is not installed from the feed: it is
    // shown with its notes and page, never downloaded. With versions, only bundles below
    // one of them take it as informational; the others as a usual update.
    bool informationalUpdate = false;
    std::vector<std::string> informationalUpdateBelowVersions;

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
    // Only to be read about, for a bundle of `hostVersion`.
    bool isInformationOnlyUpdate(std::string_view hostVersion) const;
};

}  // namespace sys
