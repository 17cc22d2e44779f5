#include "System/Updater/SUAppcastItem.h"

#include "System/Updater/SUStandardVersionComparator.h"

namespace sys {

bool SUAppcastItem::isCriticalUpdate(const std::string& hostVersion) const {
    if (!criticalUpdate) return false;
    return criticalVersion.empty() || SUStandardVersionComparator::compareVersion(hostVersion, criticalVersion) < 0;
}

}  // namespace sys
