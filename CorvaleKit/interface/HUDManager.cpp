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
    constexpr auto delay = std::chrono::milliseconds(1500);
    // The block holds the manager: the panel leaves even if its owner lets go first.
    if (auto self = weak_from_this().lock()) {
        sys::DispatchQueue::main().asyncAfter(delay, [self] { self->hide(); });
        return;
    }
    // No shared pointer to hold: the hide runs only while the manager still lives.
    sys::DispatchQueue::main().asyncAfter(delay, [this, alive = std::weak_ptr<bool>(alive_)] {
        if (alive.lock()) hide();
    });
}

}  // namespace corvale
