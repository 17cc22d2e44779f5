#include "CorvaleKit/interface/HUDManager.h"

#include <chrono>

#include "System/Dispatch/DispatchQueue.h"
#include "System/UI/Animation.h"

namespace corvale {

void HUDManager::show(const std::string& text) {
    showsProgress = true;
    message = text;
    sys::withAnimation(sys::Animation::defaultAnimation(), [this] { isPresented.set(true); });
}

void HUDManager::update(const std::string& text) { show(text); }

void HUDManager::hide() {
    sys::withAnimation(sys::Animation::defaultAnimation(), [this] { isPresented.set(false); });
}

void HUDManager::hide(const std::string& text) {
    showsProgress = false;
    message = text;
    isPresented.set(true);
    // The block holds the manager: the panel leaves even if its owner lets go first.
    auto self = shared_from_this();
    sys::DispatchQueue::main().asyncAfter(std::chrono::milliseconds(1500), [self] { self->hide(); });
}

}  // namespace corvale
