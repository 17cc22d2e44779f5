/*
 * Lays out the kit's info and error icons in a view graph and checks that each is 12 points high
 * within the offered width whatever window size is proposed, and that replacing the info icon
 * changes later reads of info12 while error12 keeps its size.
 */
#include "CorvaleKit/foundation/CorvaleIcons.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "System/UI/FixedAdvanceTextMeasurer.h"
#include "System/UI/ViewGraph.h"

namespace {

using corvale::CorvaleIcons;

// The frame the icon takes when a window of `proposal` lays it out.
sys::CGRect laidOut(const sys::View& icon, sys::CGSize proposal) {
    // The graph uses a fixed-advance text measurer, so any text sizes are set by the test; an icon
    // with no frame gets sizes of -1, which fail the checks.
    sys::ViewGraph graph(icon.accessibilityIdentifier("icon"), std::make_shared<sys::FixedAdvanceTextMeasurer>(0.5, 1.25));
    graph.layout(proposal);
    return graph.frame("icon").value_or(sys::CGRect{{-1, -1}, {-1, -1}});
}

TEST(CorvaleIcons, BothAreTwelvePointsHighWhateverIsOffered) {
    for (const auto& [label, icon] : {std::pair{"info", CorvaleIcons::info12()}, std::pair{"error", CorvaleIcons::error12()}}) {
        for (sys::CGSize proposal : {sys::CGSize{200, 100}, sys::CGSize{40, 400}}) {
            const auto frame = laidOut(icon, proposal);
            EXPECT_DOUBLE_EQ(frame.size.height, 12) << label;
            EXPECT_GE(frame.size.width, 0) << label;
            EXPECT_LE(frame.size.width, proposal.width) << label;
        }
    }
}

TEST(CorvaleIcons, AReplacedIconIsWhatLaterReadsGet) {
    const auto original = CorvaleIcons::info12();
    CorvaleIcons::setInfo12(sys::Color::red().frame(30, 30));
    EXPECT_DOUBLE_EQ(laidOut(CorvaleIcons::info12(), {200, 100}).size.width, 30);
    EXPECT_DOUBLE_EQ(laidOut(CorvaleIcons::error12(), {200, 100}).size.height, 12);  // the other stays
    // Puts the original back so later tests read the built-in icon.
    CorvaleIcons::setInfo12(original);
    EXPECT_DOUBLE_EQ(laidOut(CorvaleIcons::info12(), {200, 100}).size.height, 12);
}

}  // namespace
