#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "System/UI/FixedAdvanceTextMeasurer.h"
#include "System/UI/ViewGraph.h"
#include "System/UI/Views.h"

namespace corvale::test {

// Text measured with round numbers: at the test font (20 points) a character is 10 wide and
// a line 25 high.
inline std::shared_ptr<sys::TextMeasurer> roundMeasurer() { return std::make_shared<sys::FixedAdvanceTextMeasurer>(0.5, 1.25); }

inline sys::Text text(const std::string& string) { return sys::Text(string).font(sys::Font::system(20)); }

// A clock a test moves by hand.
struct ManualClock {
    std::shared_ptr<double> seconds = std::make_shared<double>(100);
    sys::ViewGraph::Clock function() const {
        auto s = seconds;
        return [s] { return *s; };
    }
    void advance(double by) const { *seconds += by; }
};

// A graph laid out at a size, its frames read by accessibility identifier.
class Laid {
public:
    Laid(sys::View view, sys::CGSize size) : graph_(std::move(view), roundMeasurer()) { graph_.layout(size); }
    sys::CGRect operator[](const std::string& name) const {
        auto frame = graph_.frame(name);
        return frame.value_or(sys::CGRect{{-1, -1}, {-1, -1}});
    }
    sys::ViewGraph& graph() { return graph_; }

private:
    sys::ViewGraph graph_;
};

inline sys::CGRect rect(double x, double y, double w, double h) { return sys::CGRect{{x, y}, {w, h}}; }

inline sys::CGPoint center(const sys::CGRect& r) { return {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}; }

// The texts a display list draws, in order.
inline std::vector<std::string> texts(const sys::DisplayList& list) {
    std::vector<std::string> found;
    for (const auto& item : list.items) {
        if (auto* t = std::get_if<sys::display::Text>(&item)) found.push_back(t->text);
    }
    return found;
}

// Presses and releases the pointer on a named view.
inline void click(sys::ViewGraph& graph, const std::string& name) {
    auto frame = graph.frame(name);
    if (!frame) return;
    graph.mouseDown(center(*frame));
    graph.mouseUp(center(*frame));
}

}  // namespace corvale::test

namespace sys {
inline std::ostream& operator<<(std::ostream& out, const CGRect& r) {
    return out << "(" << r.origin.x << ", " << r.origin.y << ", " << r.size.width << " x " << r.size.height << ")";
}
}  // namespace sys
