/*
 * Observing modifiers. readSize reports size through a preference raised by a clear background
 * GeometryReader. whenHovered forwards hover changes tracked only in the key window. onAppearOnce
 * keeps a State flag in its modifier so its callback runs on the first appearance only.
 */
#include "CorvaleKit/interface/ViewObservers.h"

#include "System/UI/Color.h"
#include "System/UI/GeometryReader.h"
#include "System/UI/HoverTracking.h"

namespace corvale {

sys::View readSize(const sys::View& view, std::function<void(sys::CGSize)> onChange) {
    return view
        .background(sys::GeometryReader([](const sys::GeometryProxy& proxy) {
            // A clear colour carries the size as a preference without drawing anything.
            return sys::Color::clear().preference<KSizePreferenceKey>(proxy.size);
        }))
        .onPreferenceChange<KSizePreferenceKey>([onChange = std::move(onChange)](const sys::CGSize& size) {
            // A null callback is skipped rather than called.
            if (onChange) onChange(size);
        });
}

sys::View whenHovered(const sys::View& view, std::function<void(bool)> callback) {
    // Tracked as in the key window only: an inactive window's views stay quiet.
    return sys::onHoverInKeyWindow(view, [callback = std::move(callback)](bool inside) {
        if (callback) callback(inside);
    });
}

sys::View OnAppearOnce::body(sys::View content) const {
    auto performedState = performed;
    auto run = callback;
    return content.onAppear([performedState, run] {
        // The flag is set before the callback runs, so any later appearance of the same view
        // returns here.
        if (performedState.get()) return;
        performedState.set(true);
        if (run) run();
    });
}

sys::View onAppearOnce(const sys::View& view, std::function<void()> callback) {
    // Each call starts with a fresh false flag.
    return view.modifier(OnAppearOnce{sys::State<bool>(false), std::move(callback)});
}

}  // namespace corvale
