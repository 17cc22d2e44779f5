#pragma once

#include "System/Combine/ObservableObjectPublisher.h"

namespace sys {

// An object whose changes views and subscribers follow: each published property
// (Published<T> made with the object as its owner) sends objectWillChange() before it changes.
// Held by shared_ptr.
class ObservableObject {
public:
    ObservableObject() = default;
    ObservableObject(const ObservableObject&) = delete;
    ObservableObject& operator=(const ObservableObject&) = delete;
    virtual ~ObservableObject() = default;

    const ObservableObjectPublisher& objectWillChange() const { return objectWillChange_; }

private:
    ObservableObjectPublisher objectWillChange_;
};

}  // namespace sys
