/*
 * Turns a machine id into upper-case UUID text. `platformUUID` picks a file: the test override,
 * else the two system files in turn. `fromMachineIdFile` reads that file's first line, and
 * `format` checks it and inserts the dashes. The override is one process-wide value guarded by a
 * mutex, so tests can set it while other threads read it.
 */
#include "System/Foundation/HardwareUUID.h"

#include <cctype>
#include <fstream>
#include <mutex>

namespace sys {

namespace {

std::mutex overrideMutex;
std::optional<std::string> overridePath;

}  // namespace

std::optional<std::string> HardwareUUID::format(std::string_view machineId) {
    // 32 digits as the machine-id file holds them, or a UUID text already dashed.
    const bool dashed = machineId.size() == 36 && machineId[8] == '-' && machineId[13] == '-' &&
                        machineId[18] == '-' && machineId[23] == '-';
    // A 36-character text without dashes at 8, 13, 18 and 23 fails here, as does any length other
    // than 32.
    if (!dashed && machineId.size() != 32) return std::nullopt;
    std::string digits;
    for (std::size_t i = 0; i < machineId.size(); ++i) {
        const auto c = static_cast<unsigned char>(machineId[i]);
        if (dashed && (i == 8 || i == 13 || i == 18 || i == 23)) continue;
        if (!std::isxdigit(c)) return std::nullopt;
        digits += static_cast<char>(std::toupper(c));
    }
    // For example, "0123456789abcdef0123456789abcdef" gives
    // "01234567-89AB-CDEF-0123-456789ABCDEF".
    return digits.substr(0, 8) + "-" + digits.substr(8, 4) + "-" + digits.substr(12, 4) + "-" +
           digits.substr(16, 4) + "-" + digits.substr(20);
}

std::optional<std::string> HardwareUUID::fromMachineIdFile(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    // The file holds one line; anything longer is not a machine id, so read no more of it.
    if (!in || !std::getline(in, line) || line.size() > 64) return std::nullopt;
    // Only trailing blanks and a carriage return are trimmed; leading blanks make `format` reject
    // the line. A line of only blanks trims to empty.
    const auto end = line.find_last_not_of(" \t\r\n");
    line.erase(end == std::string::npos ? 0 : end + 1);
    return format(line);
}

std::string HardwareUUID::platformUUID() {
    std::optional<std::string> path;
    {
        std::lock_guard lock(overrideMutex);
        // The path is copied under the lock, so the files are read without holding it.
        path = overridePath;
    }
    // An override never falls back to the system files: an unreadable fixture gives "Nil". Without
    // one, /etc/machine-id is tried before the D-Bus copy.
    if (path) return fromMachineIdFile(*path).value_or("Nil");
    for (const char* candidate : {"/etc/machine-id", "/var/lib/dbus/machine-id"})
        if (auto uuid = fromMachineIdFile(candidate)) return *uuid;
    return "Nil";
}

void HardwareUUID::overrideMachineIdPathForTesting(std::optional<std::string> path) {
    std::lock_guard lock(overrideMutex);
    overridePath = std::move(path);
}

}  // namespace sys
