/*
 * Drives the photo picker through the test responder's scripted open-panel answer and checks what
 * its delegate receives. The selection limit decides whether the panel allows multiple selection
 * and caps the number of results, with a limit of 0 meaning no cap. A cancelled panel still calls
 * the delegate, with an empty list. The panel is filtered to the image content type in every row.
 */
#include "System/Services/PHPickerViewController.h"

#include <gtest/gtest.h>

#include <chrono>

#include "System/Dispatch/RunLoop.h"
#include "tests/System/AppKit/AppKitFixture.h"

namespace {

using namespace std::chrono_literals;
using PHPickerViewControllerTest = corvale::test::AppKitFixture;

// Collects what the picker hands over.
struct PickerDelegate : sys::PHPickerViewControllerDelegate {
    // Stays empty until the picker calls back, and the run loop waits on exactly that.
    std::optional<std::vector<sys::PHPickerResult>> results;
    void picker(sys::PHPickerViewController&, const std::vector<sys::PHPickerResult>& r) override { results = r; }
};

TEST_F(PHPickerViewControllerTest, ThePickerHandsOverNoMoreThanItsLimitAndNothingOnCancel) {
    const auto a = sys::URL::fileURLWithPath(writeFile("a.png", "a").string());
    const auto b = sys::URL::fileURLWithPath(writeFile("b.png", "b").string());
    struct Row {
        const char* label;
        int limit;
        sys::PanelAnswer answer;
        std::size_t results;
        bool multiple;
    };
    // Each panel answer pairs a leading number with the chosen paths. Rows with 1 return results,
    // capped at one when the limit is 1. The row with 0 and no paths is the cancelled one and
    // yields none.
    const Row rows[] = {
        {"one allowed", 1, {1, {a.path()}}, 1, false},
        {"two chosen, one allowed", 1, {1, {a.path(), b.path()}}, 1, false},
        {"no limit", 0, {1, {a.path(), b.path()}}, 2, true},
        {"cancelled", 0, {0, {}}, 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        // Clearing the responder between rows keeps panels() down to the one panel this row opens.
        responder().clear();
        responder().answerPanel(row.answer);
        auto picker = std::make_shared<sys::PHPickerViewController>(sys::PHPickerConfiguration{row.limit, sys::PHPickerFilter::images});
        auto picked = std::make_shared<PickerDelegate>();
        picker->delegate = picked;
        picker->present();
        // The delegate is called back asynchronously, so the main run loop is spun until results
        // arrive or 10 seconds pass.
        ASSERT_TRUE(sys::RunLoop::main().runUntil([&] { return picked->results.has_value(); }, 10s));
        EXPECT_EQ(picked->results->size(), row.results);
        ASSERT_EQ(responder().panels().size(), 1u);
        EXPECT_EQ(responder().panels().front().allowsMultipleSelection, row.multiple);
        EXPECT_EQ(responder().panels().front().allowedContentTypes, std::vector<std::string>{"public.image"});
    }
}

}  // namespace
