#pragma once

#include <memory>
#include <string>

namespace sys {

// The sound a notification plays when it is shown.
class UNNotificationSound {
public:
    // The desktop's sound for a new message.
    static std::shared_ptr<const UNNotificationSound> defaultSound();

    // The sound's name in the desktop's sound theme.
    const std::string& name() const { return name_; }

    explicit UNNotificationSound(std::string name) : name_(std::move(name)) {}

private:
    std::string name_;
};

}  // namespace sys
