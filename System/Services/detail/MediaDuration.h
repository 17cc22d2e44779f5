#pragma once

#include <cstddef>
#include <cstdint>

namespace sys::detail {

// What the media module answers for one file: plain data, so the module and the program that
// loads it share no library of ours.
struct MediaDuration {
    enum Outcome : int {
        known,          // value / timescale seconds
        notMedia,       // the file is no media this system can read
        lengthUnknown,  // media, but its length is not known
        failed,         // the file could not be read; `reason` says why
    };
    Outcome outcome = failed;
    std::int64_t value = 0;
    std::int32_t timescale = 0;
    char reason[256] = {};
};

// The media module's one exported function: reads the file at `path` (a local file name).
inline constexpr const char* kMediaDurationEntry = "corvale_media_duration_v1";
using MediaDurationEntry = void (*)(const char* path, MediaDuration* answer);

}  // namespace sys::detail
