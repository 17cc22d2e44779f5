/*
 * Holds one backend for the whole process behind a mutex: current() creates a headless one on
 * first use and returns whatever is installed, and install() replaces it for later calls.
 */
#include "System/UI/ViewRenderingBackend.h"

#include <mutex>

#include "System/UI/FixedAdvanceTextMeasurer.h"

namespace sys {

namespace {

class HeadlessRendering : public ViewRenderingBackend {
public:
    std::shared_ptr<TextMeasurer> textMeasurer() override { return measurer_; }
    std::shared_ptr<NSImage> render(const DisplayList&, CGFloat) override { return nullptr; }

private:
    std::shared_ptr<TextMeasurer> measurer_ = std::make_shared<FixedAdvanceTextMeasurer>();
};

std::mutex installedMutex;
std::shared_ptr<ViewRenderingBackend> installed;

}  // namespace

std::shared_ptr<ViewRenderingBackend> ViewRenderingBackend::current() {
    std::lock_guard lock(installedMutex);
    // Creating it under the lock means concurrent first calls all get the same headless backend.
    if (!installed) installed = std::make_shared<HeadlessRendering>();
    return installed;
}

void ViewRenderingBackend::install(std::shared_ptr<ViewRenderingBackend> backend) {
    std::lock_guard lock(installedMutex);
    // Installing null makes the next current() create a fresh headless backend.
    installed = std::move(backend);
}

}  // namespace sys
