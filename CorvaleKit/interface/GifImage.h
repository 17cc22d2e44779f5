#pragma once

#include <memory>
#include <optional>
#include <string>

#include "System/Foundation/URL.h"
#include "System/UI/QLPreviewView.h"

namespace corvale {

// An animated GIF of the application's own bundle, played by the desktop's preview view:
// it starts by itself, loops, is scaled to fit the frame the caller gives and pauses while
// hidden. `name` is the resource name without its extension ("gif" is always added).
struct GifImage {
    explicit GifImage(std::string name) : name(std::move(name)) {}

    std::string name;

    std::shared_ptr<sys::QLPreviewView> makeNSView() const;
    void updateNSView(sys::QLPreviewView& view) const;

    // The file in the main bundle; nullopt (after the console line) when there is none.
    std::optional<sys::URL> resourceURL() const;
};

}  // namespace corvale
