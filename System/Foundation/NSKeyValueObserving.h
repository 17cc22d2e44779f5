#pragma once

#include <string>

namespace sys {

// Receives key-value observation reports of the objects it was added to as an observer
// (observeValue(forKeyPath:of:change:context:)). Reports come on the thread that changed the
// value. Objects keep their observers weakly: an observer that is gone hears nothing.
class NSKeyValueObserving {
public:
    virtual ~NSKeyValueObserving() = default;
    virtual void observeValue(const std::string& keyPath, const void* object) = 0;
};

}  // namespace sys
