/*
 * Returns the first non-empty string among the main bundle's CFBundleDisplayName and CFBundleName
 * entries, and falls back to the process name when neither gives one.
 */
#include "System/AppKit/ApplicationName.h"

#include "System/Foundation/Bundle.h"
#include "System/Foundation/ProcessInfo.h"

namespace sys {

std::string applicationName() {
    for (const char* key : {"CFBundleDisplayName", "CFBundleName"}) {
        auto value = Bundle::main().objectForInfoDictionaryKey(key);
        if (!value) continue;
        if (auto text = value->asString(); text && !text->empty()) return *text;
    }
    return ProcessInfo::processInfo().processName();
}

}  // namespace sys
