/*
 * Records how an extension request ended, once. completeRequest and cancelRequest both build an
 * Outcome and hand it to end. end stores it under the mutex and then tells the end handler, and
 * hasEnded and outcome read it under the same lock.
 */
#include "System/Extension/NSExtensionContext.h"

#include <cstdio>

namespace sys {

NSExtensionContext::NSExtensionContext(std::vector<NSExtensionItemPtr> inputItems, EndHandler onEnd)
    : inputItems_(std::move(inputItems)), onEnd_(std::move(onEnd)) {}

void NSExtensionContext::completeRequest(std::vector<NSExtensionItemPtr> items,
                                         std::function<void(bool expired)> completionHandler) {
    Outcome outcome;
    outcome.completed = true;
    outcome.returnedItems = std::move(items);
    end(std::move(outcome), std::move(completionHandler));
}

void NSExtensionContext::cancelRequest(const Error& error) {
    Outcome outcome;
    // A cancellation passes no completion handler and leaves completed false.
    outcome.error = std::make_shared<const Error>(error);
    end(std::move(outcome), nullptr);
}

void NSExtensionContext::end(Outcome outcome, std::function<void(bool)> completionHandler) {
    EndHandler onEnd;
    {
        std::lock_guard lock(mutex_);
        if (outcome_) {
            // A request ends once; a second ending is the extension's mistake, not the user's.
            std::fprintf(stderr, "extension request already ended; ignoring a second ending\n");
            return;
        }
        outcome_ = outcome;
        // onEnd_ is copied inside the lock and called after the lock is released, so a handler
        // that calls hasEnded or outcome does not block on the mutex.
        onEnd = onEnd_;
    }
    if (onEnd) onEnd(outcome);
    // The completion handler is always told false for expired.
    if (completionHandler) completionHandler(false);
}

bool NSExtensionContext::hasEnded() const {
    std::lock_guard lock(mutex_);
    return outcome_.has_value();
}

std::optional<NSExtensionContext::Outcome> NSExtensionContext::outcome() const {
    std::lock_guard lock(mutex_);
    return outcome_;
}

}  // namespace sys
