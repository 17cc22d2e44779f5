/*
 * Checks a progress object's completed fraction and its key-value observers. The first test feeds
 * a table of totals and completed counts through setCompletedUnitCount and compares
 * fractionCompleted. The other two register a Recorder with addObserver, change counts and totals,
 * and check which changes were reported and that a freed observer receives nothing.
 */
#include "System/Foundation/NSProgress.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(NSProgress, FractionCompletedStaysWithinZeroAndOne) {
    struct Row {
        std::int64_t total, completed;
        double fraction;
    };
    // A total of zero or below gives 0, and other results are clamped: 1 of 4 is 0.25, 9 of 4
    // gives 1.0 and -2 of 4 gives 0.0.
    const Row rows[] = {{0, 0, 0.0}, {0, 5, 0.0}, {-1, 3, 0.0}, {4, 1, 0.25}, {4, 4, 1.0}, {4, 9, 1.0}, {4, -2, 0.0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.completed) + "/" + std::to_string(row.total));
        sys::NSProgress progress(row.total);
        progress.setCompletedUnitCount(row.completed);
        EXPECT_DOUBLE_EQ(progress.fractionCompleted(), row.fraction);
    }
}

// Records each key path it is told about and the fraction at that moment, so a test sees both what
// changed and the value it changed to.
struct Recorder : sys::NSKeyValueObserving {
    std::vector<std::string> keyPaths;
    std::vector<double> fractions;
    void observeValue(const std::string& keyPath, const void* object) override {
        keyPaths.push_back(keyPath);
        fractions.push_back(static_cast<const sys::NSProgress*>(object)->fractionCompleted());
    }
};

TEST(NSProgress, ObserversHearChangesOfTheirKeyPathUntilRemoved) {
    auto progress = sys::NSProgress::discreteProgress(10);
    auto recorder = std::make_shared<Recorder>();
    progress->addObserver(recorder, "fractionCompleted");
    progress->addObserver(recorder, "fractionCompleted");  // once is enough
    progress->setCompletedUnitCount(5);
    progress->setCompletedUnitCount(5);  // no change, no report
    progress->setTotalUnitCount(20);     // the fraction moves with the total
    progress->removeObserver(recorder.get(), "fractionCompleted");
    progress->setCompletedUnitCount(20);
    EXPECT_EQ(recorder->keyPaths, (std::vector<std::string>{"fractionCompleted", "fractionCompleted"}));
    // Only two reports arrive: 5 of 10 gives 0.5, then the new total makes it 5 of 20, 0.25; the
    // repeated 5 changes nothing and the final 20 comes after removal.
    EXPECT_EQ(recorder->fractions, (std::vector<double>{0.5, 0.25}));
}

TEST(NSProgress, AnObserverThatIsGoneHearsNothing) {
    auto progress = sys::NSProgress::discreteProgress(2);
    auto recorder = std::make_shared<Recorder>();
    progress->addObserver(recorder, "completedUnitCount");
    // The progress was given only the shared_ptr, so dropping the last owner here frees the
    // recorder while it is still registered.
    recorder.reset();
    progress->setCompletedUnitCount(1);  // must not reach the freed observer
    EXPECT_DOUBLE_EQ(progress->fractionCompleted(), 0.5);
}

}  // namespace
