/*
 * Builds a QPalette for the light or dark scheme from a few base colours and derives the button
 * and bevel shades from them. apply installs it for the whole application and applyTo installs it
 * on one widget. Each call builds the palette afresh, and no state is kept between calls.
 */
#include "System/AppKit/Qt/QtDesktopPalette.h"

#include <QApplication>
#include <QWidget>

namespace sys {

QPalette QtDesktopPalette::palette(bool dark) {
    const QColor window = dark ? QColor(0x32, 0x32, 0x32) : QColor(0xEC, 0xEC, 0xEC);
    const QColor base = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xFF, 0xFF, 0xFF);
    // Opaque: some styles draw text over itself (shadows, bold by overdraw), so no alpha.
    const QColor text = dark ? QColor(0xDF, 0xDF, 0xDF) : QColor(0x26, 0x26, 0x26);
    const QColor disabled = dark ? QColor(0x80, 0x80, 0x80) : QColor(0xA0, 0xA0, 0xA0);
    const QColor accent = dark ? QColor(0x0A, 0x84, 0xFF) : QColor(0x00, 0x7A, 0xFF);
    // lighter(130) multiplies the HSV value by 1.3, so dark #323232 becomes #414141. In the light
    // scheme, #ECECEC with 105 becomes #F7F7F7.
    const QColor button = dark ? window.lighter(130) : window.lighter(105);

    // The two-colour constructor derives every role from button and window, and the loop then
    // overrides the roles it names in all three groups.
    QPalette palette(button, window);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // Only the Disabled group greys the text, button text and highlight; Active and Inactive
        // get identical colours.
        const bool off = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, off ? disabled : text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, dark ? base.lighter(120) : window.lighter(103));
        palette.setColor(group, QPalette::Text, off ? disabled : text);
        palette.setColor(group, QPalette::PlaceholderText, disabled);
        palette.setColor(group, QPalette::Button, button);
        palette.setColor(group, QPalette::ButtonText, off ? disabled : text);
        palette.setColor(group, QPalette::BrightText, Qt::white);
        palette.setColor(group, QPalette::Highlight, off ? disabled : accent);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::LinkVisited, accent.darker(120));
        palette.setColor(group, QPalette::ToolTipBase, dark ? QColor(0x42, 0x42, 0x42) : QColor(0xFF, 0xFF, 0xE8));
        palette.setColor(group, QPalette::ToolTipText, text);
        // The bevel roles step outward from button, with Light and Midlight brighter and Mid and
        // Dark darker, taking wider steps in the dark scheme.
        palette.setColor(group, QPalette::Light, button.lighter(dark ? 130 : 110));
        palette.setColor(group, QPalette::Midlight, button.lighter(dark ? 115 : 105));
        palette.setColor(group, QPalette::Mid, button.darker(dark ? 130 : 120));
        palette.setColor(group, QPalette::Dark, button.darker(dark ? 160 : 140));
        palette.setColor(group, QPalette::Shadow, dark ? QColor(0, 0, 0) : QColor(0x60, 0x60, 0x60));
    }
    return palette;
}

void QtDesktopPalette::apply(bool dark) { QApplication::setPalette(palette(dark)); }

void QtDesktopPalette::applyTo(QWidget& widget, bool dark) {
    widget.setPalette(palette(dark));
    // Without this the widget does not paint its own Window colour, and the application palette's
    // background can show through it.
    widget.setAutoFillBackground(true);
}

}  // namespace sys
