#pragma once

#include <QImage>
#include <memory>
#include <mutex>

#include "System/UI/Qt/QtDisplayListPainter.h"
#include "System/UI/ViewRenderingBackend.h"

namespace sys {

class QtTextMeasurer;

// Text measured and display lists drawn by Qt: what the desktop host installs.
class QtRenderingBackend : public ViewRenderingBackend {
public:
    QtRenderingBackend();

    std::shared_ptr<TextMeasurer> textMeasurer() override;
    std::shared_ptr<NSImage> render(const DisplayList& list, CGFloat scale) override;
    // The display list drawn into a QImage of its size at `scale` pixels per point.
    QImage renderImage(const DisplayList& list, CGFloat scale);

private:
    std::shared_ptr<QtTextMeasurer> measurer_;
    std::mutex painterMutex_;
    QtDisplayListPainter painter_;
};

}  // namespace sys
