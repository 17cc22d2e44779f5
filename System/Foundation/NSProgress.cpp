/*
 * Holds the total and completed counts under a mutex and tells observers after each setter,
 * comparing old and new values to choose which key paths changed. update() swaps in the new value
 * and keeps the old ones under the lock. changed() then gathers the live observers under the lock
 * and calls them outside it. Observers are held weakly, together with their address, so removal
 * can go by raw pointer.
 */
#include "System/Foundation/NSProgress.h"

#include <algorithm>

namespace sys {

double NSProgress::fraction(std::int64_t completed, std::int64_t total) {
    // A total of 0 or less means unknown, giving 0. The clamp keeps 15 of 10 at 1.0 and -3 of 10
    // at 0.0.
    if (total <= 0) return 0.0;
    return std::clamp(static_cast<double>(completed) / static_cast<double>(total), 0.0, 1.0);
}

std::int64_t NSProgress::totalUnitCount() const {
    std::lock_guard lock(mutex_);
    return total_;
}

std::int64_t NSProgress::completedUnitCount() const {
    std::lock_guard lock(mutex_);
    return completed_;
}

double NSProgress::fractionCompleted() const {
    std::lock_guard lock(mutex_);
    return fraction(completed_, total_);
}

bool NSProgress::isFinished() const {
    std::lock_guard lock(mutex_);
    // A total of 0 or less never counts as finished, however many units are completed.
    return total_ > 0 && completed_ >= total_;
}

void NSProgress::setTotalUnitCount(std::int64_t count) { update(count, std::nullopt); }

void NSProgress::setCompletedUnitCount(std::int64_t count) { update(std::nullopt, count); }

void NSProgress::update(std::optional<std::int64_t> total, std::optional<std::int64_t> completed) {
    std::int64_t oldTotal, oldCompleted;
    {
        std::lock_guard lock(mutex_);
        oldTotal = total_;
        oldCompleted = completed_;
        total_ = total.value_or(total_);
        completed_ = completed.value_or(completed_);
    }
    // Passes the value just set and the old value of the other count. With 5 of 10 done,
    // setTotalUnitCount(20) compares 5/20 with 5/10 and so reports both fractionCompleted and
    // totalUnitCount.
    changed(completed.value_or(oldCompleted), total.value_or(oldTotal), oldCompleted, oldTotal);
}

void NSProgress::addObserver(const std::shared_ptr<NSKeyValueObserving>& observer, const std::string& keyPath) {
    if (!observer) return;
    std::lock_guard lock(mutex_);
    for (const auto& o : observers_)
        if (o.address == observer.get() && o.keyPath == keyPath) return;
    observers_.push_back({observer, observer.get(), keyPath});
}

void NSProgress::removeObserver(const NSKeyValueObserving* observer, const std::string& keyPath) {
    std::lock_guard lock(mutex_);
    std::erase_if(observers_, [&](const Observer& o) { return o.address == observer && o.keyPath == keyPath; });
}

void NSProgress::changed(std::int64_t completed, std::int64_t total, std::int64_t oldCompleted,
                         std::int64_t oldTotal) {
    const bool completedChanged = completed != oldCompleted;
    // A change of total alone can move the fraction, and a change of completed may leave it alone:
    // going from 12 to 15 of 10 stays at 1.0.
    const bool fractionChanged = fraction(completed, total) != fraction(oldCompleted, oldTotal);
    std::vector<std::pair<std::shared_ptr<NSKeyValueObserving>, std::string>> told;
    {
        std::lock_guard lock(mutex_);
        for (const auto& o : observers_) {
            if ((o.keyPath == "fractionCompleted" && fractionChanged) ||
                (o.keyPath == "completedUnitCount" && completedChanged) ||
                (o.keyPath == "totalUnitCount" && total != oldTotal)) {
                // An observer already destroyed is skipped, but its entry stays until it is
                // removed.
                if (auto strong = o.observer.lock()) told.emplace_back(std::move(strong), o.keyPath);
            }
        }
    }
    // Outside the lock: an observer may read this progress or remove itself.
    for (const auto& [observer, keyPath] : told) observer->observeValue(keyPath, this);
}

}  // namespace sys
