#pragma once

#include "System/Graphics/Geometry.h"
#include "System/UI/Color.h"
#include "System/UI/Font.h"

namespace corvale {

// How the heads-up overlay looks and behaves. Every field is given by the caller (the kit
// holds no default set), in this order, by aggregate initialisation.
struct HUDOptions {
    // The spinner is drawn only when this and the manager's showsProgress are both true.
    bool showsProgressView;
    // Carried along; the spinner takes its colours from the layout and the colour scheme.
    sys::Color progressViewForegroundColor;
    sys::Font font;
    sys::Color foregroundColor;
    sys::Color backgroundColor;
    sys::CGFloat verticalPadding;
    sys::CGFloat horizontalPadding;
    // Between the panel and the left and right edges of the covered view.
    sys::CGFloat hudHorizontalPadding;
    sys::CGFloat cornerRadius;
    sys::Color shadowColor;
    sys::CGFloat shadowRadius;
    sys::CGSize shadowOffset;
    // The panel's distance from the top while presented.
    sys::CGFloat slideDownOffset;
    bool hidesOnTap;
    bool animated;
    // Spinner above the text (true) or beside it (false).
    bool isVertical;
    bool disablesContent;
    // Laid over the whole covered view while presented.
    sys::Color contentCoverColor;
    // Carried along; the covered view is not blurred.
    sys::CGFloat blurRadius;
};

}  // namespace corvale
