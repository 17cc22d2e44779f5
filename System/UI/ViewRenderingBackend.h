#pragma once

#include <memory>

#include "System/UI/DisplayList.h"
#include "System/UI/TextMeasurer.h"

namespace sys {

class NSImage;

// What measures text and draws display lists into images for the view framework. The
// headless backend (the default) measures with fixed advances and draws nothing; the desktop
// host installs its own at start-up (text measured by the toolkit, images drawn by its
// painter). Views never choose: they ask current().
class ViewRenderingBackend {
public:
    virtual ~ViewRenderingBackend() = default;

    virtual std::shared_ptr<TextMeasurer> textMeasurer() = 0;
    // The display list drawn into an image of list.size points at `scale` pixels per point;
    // null when this backend draws nothing.
    virtual std::shared_ptr<NSImage> render(const DisplayList& list, CGFloat scale) = 0;

    static std::shared_ptr<ViewRenderingBackend> current();
    static void install(std::shared_ptr<ViewRenderingBackend> backend);
};

}  // namespace sys
