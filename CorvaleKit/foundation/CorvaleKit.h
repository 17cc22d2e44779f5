#pragma once

namespace corvale {

// The kit's own resources made available to the process: its icon fonts, registered with
// the desktop's font system from the kit resource bundle. Registration lasts for the process;
// registering again is harmless. A font file missing from the kit bundle, or one that holds
// no font, is a packaging error that stops the process ("Couldn't create font from data").
// Main thread only.
struct CorvaleKit {
    // devopicons, file-icons, fontawesome, mfixx and octicons, in that order.
    static void registerFonts();
    static void registerFontAwesome();
};

}  // namespace corvale
