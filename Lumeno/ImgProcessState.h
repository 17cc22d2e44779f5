#pragma once

#include <optional>
#include <string>

namespace lumeno {

// Where one image's processing stands. The raw value is the case's position.
class ImgProcessState {
public:
    enum Value : int { inited = 0, waiting = 1, processing = 2, finished = 3, error = 4 };

    constexpr ImgProcessState(Value value) : value_(value) {}
    constexpr operator Value() const { return value_; }

    // 0...4 give their case, anything else nullopt.
    static std::optional<ImgProcessState> fromRawValue(int rawValue);
    constexpr int rawValue() const { return value_; }
    // The raw value's digit.
    std::string description() const { return std::to_string(rawValue()); }

private:
    Value value_;
};

}  // namespace lumeno
