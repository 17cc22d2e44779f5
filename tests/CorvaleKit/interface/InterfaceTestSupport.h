#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/PlatformIntegration.h"
#include "System/AppKit/WorkspaceRecorder.h"
#include "System/UI/ViewGraph.h"
#include "tests/System/UI/UITestSupport.h"

namespace corvale::test {

// A host for a view graph without a desktop: it records the colour scheme the tree prefers
// and the popovers it presents.
struct RecordingHost : sys::ViewGraphHost {
    int passes = 0;
    std::optional<sys::ColorScheme> scheme;
    struct Popover {
        sys::CGRect anchor;
        sys::Edge::Value edge;
        sys::View content;
        std::function<void()> dismissed;
        std::shared_ptr<bool> open = std::make_shared<bool>(true);
    };
    std::vector<Popover> popovers;

    void graphNeedsPass() override { ++passes; }
    void addPlatformView(const std::shared_ptr<sys::NSView>&) override {}
    void removePlatformView(sys::NSView&) override {}
    void placePlatformView(sys::NSView&, const sys::CGRect&, const sys::CGRect&) override {}
    void focusPlatformView(sys::NSView&) override {}
    void preferredColorSchemeChanged(std::optional<sys::ColorScheme> preferred) override { scheme = preferred; }
    std::shared_ptr<void> presentPopover(const sys::CGRect& anchor, sys::Edge::Value edge, sys::View content,
                                         std::function<void()> dismissed) override {
        popovers.push_back(Popover{anchor, edge, std::move(content), std::move(dismissed)});
        auto open = popovers.back().open;
        // The token closes it when the tree lets it go.
        return std::shared_ptr<void>(nullptr, [open](void*) { *open = false; });
    }
    int openPopovers() const {
        int count = 0;
        for (const auto& p : popovers) count += *p.open ? 1 : 0;
        return count;
    }
};

// The URLs the recording workspace was asked to open, as texts.
inline std::vector<std::string> openedURLs() {
    std::vector<std::string> urls;
    auto recorder = std::dynamic_pointer_cast<sys::WorkspaceRecorder>(sys::PlatformIntegration::current()->workspace());
    if (recorder) {
        for (const auto& url : recorder->openedURLs()) urls.push_back(url.absoluteString());
    }
    return urls;
}

}  // namespace corvale::test
