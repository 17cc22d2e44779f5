#pragma once

#include <cstdint>

namespace corvale {

// Random integers and intervals from the system's secure generator, uniform over their
// range. Bounds the generator cannot honour throw AppError rather than stopping the process.
class RandKit {
public:
    // 0 up to max - 1; 0 when max is 0. max must lie in 0 ... 2^32 - 1.
    static std::int64_t getInt(std::int64_t max);
    // 1 up to maxEqual; 1 when maxEqual is 0. maxEqual must lie in 0 ... 2^32 - 1.
    static std::int64_t getIntNoZero(std::int64_t maxEqual);
    // getInt(maxInt) in whole seconds.
    static double getTimeIntervalMaxInt(std::int64_t maxInt);
    // 0 to maxDouble, both ends included; maxDouble must be finite and not negative.
    static double getTimeIntervalMaxDouble(double maxDouble);
    static double getDouble(double withMax);
};

}  // namespace corvale
