#pragma once

#include <cstdint>
#include <string>

namespace sys {

using IOPMAssertionID = std::uint32_t;
using IOReturn = std::int32_t;

inline constexpr IOReturn kIOReturnSuccess = 0;
inline constexpr IOReturn kIOReturnBadArgument = static_cast<IOReturn>(0xE00002C2);
inline constexpr IOReturn kIOReturnUnsupported = static_cast<IOReturn>(0xE00002C7);
inline constexpr IOReturn kIOReturnNotFound = static_cast<IOReturn>(0xE00002F0);

inline constexpr std::uint32_t kIOPMAssertionLevelOff = 0;
inline constexpr std::uint32_t kIOPMAssertionLevelOn = 255;

// Assertion types (the platform's texts).
inline constexpr const char* kIOPMAssertionTypeNoDisplaySleep = "NoDisplaySleepAssertion";
inline constexpr const char* kIOPMAssertionTypePreventUserIdleDisplaySleep = "PreventUserIdleDisplaySleep";
inline constexpr const char* kIOPMAssertionTypeNoIdleSleep = "NoIdleSleepAssertion";
inline constexpr const char* kIOPMAssertionTypePreventUserIdleSystemSleep = "PreventUserIdleSystemSleep";

// Power assertions: keep the display (or the machine) from idling to sleep until released.
// The desktop holds them through the platform integration's power backend; whatever is
// still held when the process exits is released then. Safe from any thread.
class IOPMAssertion {
public:
    // Holds an assertion of `type` named `name` and stores its identifier in `id`.
    // kIOReturnBadArgument for an unknown type or a null `id`; kIOReturnUnsupported when
    // nothing on this machine could hold it (no desktop, or the desktop refused). At level
    // off nothing is held, and the identifier is still valid to release.
    static IOReturn createWithName(const std::string& type, std::uint32_t level, const std::string& name,
                                   IOPMAssertionID* id);
    // Lets the assertion go; kIOReturnNotFound for an identifier not held.
    static IOReturn release(IOPMAssertionID id);
};

}  // namespace sys
