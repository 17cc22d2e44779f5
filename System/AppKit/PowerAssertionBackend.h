#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace sys {

// What an assertion keeps awake.
enum class PowerAssertionKind { preventDisplaySleep, preventIdleSystemSleep };

// The seam between power assertions (and process activities that keep the machine awake)
// and whatever holds them on the desktop. Calls return within a short time-out.
class PowerAssertionBackend {
public:
    virtual ~PowerAssertionBackend() = default;

    // Holds off the idle action until uninhibit(); the desktop's cookie, or nullopt (with one
    // line on standard error) when nothing could hold it.
    virtual std::optional<std::uint32_t> inhibit(const std::string& applicationName,
                                                 const std::string& reason, PowerAssertionKind kind) = 0;
    // False when the cookie is not held (any more).
    virtual bool uninhibit(std::uint32_t cookie) = 0;
};

}  // namespace sys
