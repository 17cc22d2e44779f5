#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace sys {

// A rational time: value / timescale seconds. An invalid time (no duration known) and an
// indefinite one (a live stream) carry no seconds.
struct CMTime {
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    bool valid = false;
    bool indefinite = false;

    static constexpr CMTime make(std::int64_t value, std::int32_t timescale) {
        return {value, timescale, timescale > 0, false};
    }
    static constexpr CMTime invalid() { return {}; }
    static constexpr CMTime indefiniteTime() { return {0, 0, true, true}; }
};

// Seconds of a time; NaN for an invalid or indefinite time, as the platform answers.
inline double CMTimeGetSeconds(CMTime time) {
    if (!time.valid || time.indefinite || time.timescale <= 0)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(time.value) / time.timescale;
}

}  // namespace sys
