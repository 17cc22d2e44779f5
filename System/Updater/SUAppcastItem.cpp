/*
 * Decides, for a bundle of a given version, whether an item counts as critical or only
 * informational, comparing versions with SUStandardVersionComparator.
 */
#include "System/Updater/SUAppcastItem.h"

#include "System/Updater/SUStandardVersionComparator.h"

namespace sys {

bool SUAppcastItem::isCriticalUpdate(const std::string& hostVersion) const {
    if (!criticalUpdate) return false;
    return criticalVersion.empty() || SUStandardVersionComparator::compareVersion(hostVersion, criticalVersion) < 0;
}

bool SUAppcastItem::isInformationOnlyUpdate(std::string_view hostVersion) const {
    if (!informationalUpdate) return false;
    if (informationalUpdateBelowVersions.empty()) return true;
    // One bound above the host is enough: with bounds "2.0" and "3.0", host 2.5 is informational,
    // being below 3.0.
    for (const auto& below : informationalUpdateBelowVersions) {
        if (SUStandardVersionComparator::compareVersion(hostVersion, below) < 0) return true;
    }
    return false;
}

}  // namespace sys
