#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "System/AppKit/NSView.h"
#include "System/Foundation/URL.h"

namespace sys {

// The desktop's preview view for a file (Quick Look UI's QLPreviewView): shows the item it is
// given, scaled to fit; an animated image plays (looping, paused while hidden) when the view
// starts by itself. The desktop host shows it with its toolkit's movie player; without a
// desktop it is a view with an item.
class QLPreviewView : public NSView {
public:
    enum class Style { normal, compact };

    QLPreviewView() = default;
    QLPreviewView(NSRect frame, Style style) : NSView(frame), style_(style) {}
    // init(frame:style:); null when no preview view can be made (never here).
    static std::shared_ptr<QLPreviewView> make(NSRect frame, Style style) { return std::make_shared<QLPreviewView>(frame, style); }

    const char* className() const override { return "QLPreviewView"; }
    bool isKindOfClass(std::string_view name) const override { return name == "QLPreviewView" || NSView::isKindOfClass(name); }

    Style style() const { return style_; }
    bool autostarts() const { return autostarts_; }
    void setAutostarts(bool autostarts) {
        autostarts_ = autostarts;
        changed();
    }
    const std::optional<URL>& previewItem() const { return previewItem_; }
    // Setting the item shows it again, also when it is the same.
    void setPreviewItem(std::optional<URL> item) {
        previewItem_ = std::move(item);
        changed();
    }

    // For the desktop peer: called after the item or the start setting changed.
    void setOnChange(std::function<void()> observer) { onChange_ = std::move(observer); }

private:
    void changed() {
        if (onChange_) onChange_();
    }

    Style style_ = Style::normal;
    bool autostarts_ = false;
    std::optional<URL> previewItem_;
    std::function<void()> onChange_;
};

}  // namespace sys
