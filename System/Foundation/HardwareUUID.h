#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sys {

// The machine's stable identity, as the platform UUID text: the systemd machine id
// (/etc/machine-id, else the D-Bus copy of it) written as an upper-case UUID (8-4-4-4-12).
class HardwareUUID {
public:
    // The UUID text, or "Nil" when no machine id can be read.
    static std::string platformUUID();

    // The UUID text of one machine-id file; nullopt when it is missing, unreadable or does not
    // hold 32 hexadecimal digits.
    static std::optional<std::string> fromMachineIdFile(const std::string& path);
    // The UUID text of a machine id ("4c4c...", 32 hexadecimal digits, or already 8-4-4-4-12).
    static std::optional<std::string> format(std::string_view machineId);

    // Tests read a fixture instead of the machine's files; nullopt restores them.
    static void overrideMachineIdPathForTesting(std::optional<std::string> path);
};

}  // namespace sys
