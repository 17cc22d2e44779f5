#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace sys {

// The platform's activity options (bit values as the platform's).
struct ActivityOptions {
    static constexpr std::uint64_t idleDisplaySleepDisabled = 1ull << 40;
    static constexpr std::uint64_t idleSystemSleepDisabled = 1ull << 20;
    static constexpr std::uint64_t suddenTerminationDisabled = 1ull << 14;
    static constexpr std::uint64_t automaticTerminationDisabled = 1ull << 15;
    static constexpr std::uint64_t userInitiated = 0x00FFFFFFull | idleSystemSleepDisabled;
    static constexpr std::uint64_t userInitiatedAllowingIdleSystemSleep = userInitiated & ~idleSystemSleepDisabled;
    static constexpr std::uint64_t background = 0x000000FFull;
    static constexpr std::uint64_t latencyCritical = 0xFF00000000ull;
};

// Work the process declares important (ProcessInfo::beginActivity). No desktop here slows
// an idle process down, so an activity only matters for what its options keep awake: with
// idleDisplaySleepDisabled or idleSystemSleepDisabled it holds a power assertion until it
// ends, or until the process exits. An activity lasts until it is ended, whether or not
// anyone still holds its token.
class ProcessActivity {
public:
    // Takes what `options` keep awake and returns the function that lets it go again (empty
    // when nothing was taken). Installed by the platform layer, which knows the desktop.
    using AssertionHandler = std::function<std::function<void()>(std::uint64_t options, const std::string& reason)>;

    static std::shared_ptr<ProcessActivity> begin(std::uint64_t options, std::string reason);
    // Ends the activity and lets its assertion go; a second end does nothing.
    static void end(const std::shared_ptr<ProcessActivity>& activity);
    static void setAssertionHandler(AssertionHandler handler);

    std::uint64_t options() const { return options_; }
    const std::string& reason() const { return reason_; }
    bool isEnded() const;

    struct Token {};
    ProcessActivity(Token, std::uint64_t options, std::string reason)
        : options_(options), reason_(std::move(reason)) {}

private:
    void finish();

    std::uint64_t options_;
    std::string reason_;
    mutable std::mutex mutex_;
    bool ended_ = false;
    std::function<void()> release_;
};

}  // namespace sys
