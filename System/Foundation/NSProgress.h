#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "System/Foundation/NSKeyValueObserving.h"

namespace sys {

// How much of a piece of work is done, in units the worker chooses. Observers added for
// "fractionCompleted" or "completedUnitCount" hear each change on the thread that made it.
// Safe from any thread.
class NSProgress {
public:
    explicit NSProgress(std::int64_t totalUnitCount = 0) : total_(totalUnitCount) {}
    static std::shared_ptr<NSProgress> discreteProgress(std::int64_t totalUnitCount) {
        return std::make_shared<NSProgress>(totalUnitCount);
    }
    NSProgress(const NSProgress&) = delete;
    NSProgress& operator=(const NSProgress&) = delete;

    std::int64_t totalUnitCount() const;
    void setTotalUnitCount(std::int64_t count);
    std::int64_t completedUnitCount() const;
    void setCompletedUnitCount(std::int64_t count);
    // completed / total, within 0...1; 0 while the total is unknown (0 or less).
    double fractionCompleted() const;
    bool isFinished() const;

    // The same observer may be added once per key path; adding it again changes nothing.
    void addObserver(const std::shared_ptr<NSKeyValueObserving>& observer, const std::string& keyPath);
    // Removing an observer that was not added is harmless.
    void removeObserver(const NSKeyValueObserving* observer, const std::string& keyPath);

private:
    struct Observer {
        std::weak_ptr<NSKeyValueObserving> observer;
        const NSKeyValueObserving* address;
        std::string keyPath;
    };
    static double fraction(std::int64_t completed, std::int64_t total);
    void update(std::optional<std::int64_t> total, std::optional<std::int64_t> completed);
    void changed(std::int64_t completed, std::int64_t total, std::int64_t oldCompleted, std::int64_t oldTotal);

    mutable std::mutex mutex_;
    std::int64_t total_;
    std::int64_t completed_ = 0;
    std::vector<Observer> observers_;
};

}  // namespace sys
