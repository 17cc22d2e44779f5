#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "System/Foundation/ProcessActivity.h"

namespace sys {

struct OperatingSystemVersion {
    std::int64_t majorVersion = 0;
    std::int64_t minorVersion = 0;
    std::int64_t patchVersion = 0;
};

// Facts about the running process and the machine. Safe from any thread.
class ProcessInfo {
public:
    static ProcessInfo& processInfo();

    // The environment as it is now.
    std::map<std::string, std::string> environment() const;
    // The command line, the program first.
    std::vector<std::string> arguments() const;
    // The executable's file name.
    std::string processName() const;
    int processIdentifier() const;
    std::string hostName() const;
    // The system's name and version, e.g. "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18)".
    std::string operatingSystemVersionString() const;
    // The kernel release as numbers ("6.1.0-18-amd64" -> 6.1.0).
    OperatingSystemVersion operatingSystemVersion() const;
    bool isOperatingSystemAtLeast(const OperatingSystemVersion& version) const;
    // A new unique text on every call (a random UUID, upper case).
    std::string globallyUniqueString() const;
    // Seconds since the machine started, not counting suspension.
    double systemUptime() const;
    int processorCount() const;
    int activeProcessorCount() const;
    std::uint64_t physicalMemory() const;
    // Whether the process is a phone or tablet application run by a desktop: never here,
    // where every program is built for the desktop it runs on.
    bool isiOSAppOnMac() const { return false; }

    // Declares work under way (options from ActivityOptions) until endActivity(); see
    // ProcessActivity for what that keeps awake.
    std::shared_ptr<ProcessActivity> beginActivity(std::uint64_t options, const std::string& reason);
    void endActivity(const std::shared_ptr<ProcessActivity>& activity);
};

}  // namespace sys
