#pragma once

#include <QImage>
#include <optional>

#include "System/Graphics/Geometry.h"
#include "System/UI/View.h"

namespace sys {

// Declarative views on the Qt desktop: install() makes NSHostingView and QLPreviewView show
// as their widgets in Qt windows, and has text measured and snapshots drawn by Qt. The
// desktop integration with hosting (HostingDesktopIntegration) calls it; it needs the Qt
// application to exist and may be called more than once.
class QtHosting {
public:
    static void install();

    // A view drawn into an image at `size` points (its ideal size when none), at `scale`
    // pixels per point, on a transparent background.
    static QImage render(const View& view, std::optional<CGSize> size = std::nullopt, CGFloat scale = 1);
};

}  // namespace sys
