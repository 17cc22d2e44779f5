#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "System/Extension/NSExtensionItem.h"
#include "System/Foundation/Error.h"

namespace sys {

// The request the host hands an extension. It ends exactly once, by completion or
// cancellation; the host learns the outcome through its end handler.
class NSExtensionContext : public std::enable_shared_from_this<NSExtensionContext> {
public:
    struct Outcome {
        bool completed = false;
        std::vector<NSExtensionItemPtr> returnedItems;
        ErrorPtr error;  // set when cancelled
    };
    using EndHandler = std::function<void(const Outcome&)>;

    // A null element stands for an input item that is not an extension item.
    explicit NSExtensionContext(std::vector<NSExtensionItemPtr> inputItems,
                                EndHandler onEnd = nullptr);

    const std::vector<NSExtensionItemPtr>& inputItems() const { return inputItems_; }

    void completeRequest(std::vector<NSExtensionItemPtr> items,
                         std::function<void(bool expired)> completionHandler = nullptr);
    void cancelRequest(const Error& error);

    bool hasEnded() const;
    // The outcome, once the request has ended.
    std::optional<Outcome> outcome() const;

private:
    void end(Outcome outcome, std::function<void(bool)> completionHandler);

    std::vector<NSExtensionItemPtr> inputItems_;
    EndHandler onEnd_;
    mutable std::mutex mutex_;
    std::optional<Outcome> outcome_;
};

using NSExtensionContextPtr = std::shared_ptr<NSExtensionContext>;

// What an extension's principal class adopts.
class NSExtensionRequestHandling {
public:
    virtual ~NSExtensionRequestHandling() = default;
    virtual void beginRequest(NSExtensionContextPtr context) = 0;
};

}  // namespace sys
