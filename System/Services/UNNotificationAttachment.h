#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "System/Foundation/URL.h"

namespace sys {

// An image shown with a notification. Made from a local image file, which is checked and
// copied at once into the process's cache, where the desktop reads it when it shows the
// notification: the caller's file is never moved or changed, and may go away afterwards.
class UNNotificationAttachment {
public:
    // The largest image accepted, in bytes.
    static constexpr std::uint64_t maximumImageSize = 10 * 1024 * 1024;

    // Throws sys::Error in UNErrorDomain: attachmentInvalidURL (not a readable local file),
    // attachmentUnrecognizedType (not an image), attachmentInvalidFileSize (empty or larger
    // than maximumImageSize), attachmentMoveIntoDataStoreFailed (the copy failed). Copies
    // older than a day are cleared from the cache on the way.
    static std::shared_ptr<const UNNotificationAttachment> attachment(const std::string& identifier,
                                                                      const URL& url);

    const std::string& identifier() const { return identifier_; }
    // The file it was made from.
    const URL& url() const { return url_; }
    // The private copy handed to the desktop.
    const URL& cachedURL() const { return cachedURL_; }
    // The content type of the image ("public.png", ...).
    const std::string& type() const { return type_; }

    struct Token {};
    UNNotificationAttachment(Token, std::string identifier, URL url, URL cachedURL, std::string type)
        : identifier_(std::move(identifier)), url_(std::move(url)), cachedURL_(std::move(cachedURL)),
          type_(std::move(type)) {}

private:
    std::string identifier_;
    URL url_;
    URL cachedURL_;
    std::string type_;
};

}  // namespace sys
