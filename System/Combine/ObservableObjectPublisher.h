#pragma once

#include <functional>
#include <memory>

#include "System/Combine/AnyCancellable.h"
#include "System/Combine/detail/SubscriberList.h"

namespace sys {

// The publisher an observable object announces its changes with: send() comes before the
// change, on the thread that makes it.
class ObservableObjectPublisher {
public:
    ObservableObjectPublisher() : subscribers_(std::make_shared<detail::SubscriberList<>>()) {}
    ObservableObjectPublisher(const ObservableObjectPublisher&) = delete;
    ObservableObjectPublisher& operator=(const ObservableObjectPublisher&) = delete;

    AnyCancellable sink(std::function<void()> receive) const { return subscribers_->add(std::move(receive)); }
    void send() const { subscribers_->send(); }

private:
    std::shared_ptr<detail::SubscriberList<>> subscribers_;
};

}  // namespace sys
