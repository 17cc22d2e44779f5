#pragma once

#include <memory>
#include <string>

#include "System/Services/UNMutableNotificationContent.h"

namespace sys {

// A notification to show: an identifier of the caller's choice and the content. Requests
// have no trigger here: each is shown as soon as it is added.
class UNNotificationRequest {
public:
    static std::shared_ptr<const UNNotificationRequest> request(std::string identifier,
                                                                UNNotificationContent content) {
        return std::make_shared<const UNNotificationRequest>(Token{}, std::move(identifier), std::move(content));
    }

    const std::string& identifier() const { return identifier_; }
    const UNNotificationContent& content() const { return content_; }

    struct Token {};
    UNNotificationRequest(Token, std::string identifier, UNNotificationContent content)
        : identifier_(std::move(identifier)), content_(std::move(content)) {}

private:
    std::string identifier_;
    UNNotificationContent content_;
};

}  // namespace sys
