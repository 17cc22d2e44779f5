#pragma once

#include <memory>

#include "CorvaleKit/interface/HUDManager.h"
#include "CorvaleKit/interface/HUDOptions.h"
#include "System/UI/Environment.h"
#include "System/UI/StateObject.h"
#include "System/UI/View.h"

namespace corvale {

// The overlay's panel: an optional spinner and one line of text on a rounded, outlined,
// shadowed background, 100 points above its place while hidden and slideDownOffset below the
// top while presented.
struct HUD {
    HUD(std::shared_ptr<HUDManager> manager, HUDOptions options) : hudManager(std::move(manager)), options(std::move(options)) {}

    sys::Environment<sys::ColorScheme> colorScheme{&sys::EnvironmentValues::colorScheme};
    sys::ObservedObject<HUDManager> hudManager;
    HUDOptions options;

    sys::View body() const;
};

// Places the panel over a view: the view (disabled while presented, when the options say so),
// then, while presented, the cover colour over all of it and the panel at the top.
struct HUDViewModifier {
    HUDViewModifier(std::shared_ptr<HUDManager> manager, HUDOptions options) : hudManager(std::move(manager)), options(std::move(options)) {}

    sys::ObservedObject<HUDManager> hudManager;
    HUDOptions options;

    sys::View body(const sys::View& content) const;
};

// view.uses(hudManager, options:): the view carrying the heads-up overlay.
sys::View uses(const sys::View& view, std::shared_ptr<HUDManager> hudManager, HUDOptions options);

}  // namespace corvale
