#pragma once

#include <memory>

#include "System/AppKit/NSClipView.h"

namespace sys {

// A view that shows part of a larger document view through its clip view.
class NSScrollView : public NSView {
public:
    explicit NSScrollView(NSRect frame = {});

    const char* className() const override { return "NSScrollView"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSScrollView" || NSView::isKindOfClass(name);
    }

    const std::shared_ptr<NSClipView>& contentView() const { return clipView_; }
    std::shared_ptr<NSView> documentView() const;
    void setDocumentView(std::shared_ptr<NSView> view);
    // The part of the document view that shows.
    NSRect documentVisibleRect() const;

protected:
    void frameDidChange() override;

private:
    std::shared_ptr<NSClipView> clipView_;
};

}  // namespace sys
