/*
 * Wraps the system's secure generator. Integer bounds are first checked to fit 32 bits and raise
 * AppError otherwise, and doubles are built from a 53-bit uniform draw scaled to the requested
 * maximum.
 */
#include "CorvaleKit/foundation/RandKit.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "CorvaleKit/foundation/AppError.h"
#include "System/Foundation/SecureRandom.h"

namespace corvale {

namespace {

std::uint32_t checkedBound(std::int64_t bound) {
    // A bound such as -1 or 2^32 throws here, before the generator sees it.
    if (bound < 0 || bound > std::int64_t{std::numeric_limits<std::uint32_t>::max()}) {
        throw AppError("The random bound " + std::to_string(bound) +
                       " is outside the range 0 to 4294967295.");
    }
    return static_cast<std::uint32_t>(bound);
}

}  // namespace

std::int64_t RandKit::getInt(std::int64_t max) {
    return sys::SecureRandom::uniform(checkedBound(max));
}

std::int64_t RandKit::getIntNoZero(std::int64_t maxEqual) {
    return std::int64_t{sys::SecureRandom::uniform(checkedBound(maxEqual))} + 1;
}

double RandKit::getTimeIntervalMaxInt(std::int64_t maxInt) {
    return static_cast<double>(getInt(maxInt));
}

double RandKit::getTimeIntervalMaxDouble(double maxDouble) {
    if (!std::isfinite(maxDouble) || maxDouble < 0) {
        throw AppError("The random bound " + std::to_string(maxDouble) +
                       " is not a finite number of at least 0.");
    }
    // r in 0 ... 2^53 inclusive, so both ends of the range can come out.
    constexpr std::uint64_t kSteps = std::uint64_t{1} << 53;
    const std::uint64_t r = sys::SecureRandom::uniform64(kSteps + 1);
    // An r of 2^53 returns maxDouble itself, free of rounding. Any other r gives r/2^53 times the
    // maximum, so r = 2^52 with maxDouble 10 yields 5.0.
    if (r == kSteps) return maxDouble;
    return static_cast<double>(r) * 0x1p-53 * maxDouble;
}

double RandKit::getDouble(double withMax) { return getTimeIntervalMaxDouble(withMax); }

}  // namespace corvale
