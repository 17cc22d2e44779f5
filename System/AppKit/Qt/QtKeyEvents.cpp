/*
 * Translates a Qt key event into an NSEvent: press or release, a platform key code, the typed and
 * unmodified characters, the modifier flags and the repeat flag. Key codes come from a fixed table
 * of named keys plus letters and digits, and every other key gets 0xFFFF.
 */
#include "System/AppKit/Qt/QtKeyEvents.h"

namespace sys {

namespace {

std::uint16_t keyCodeFromQt(int key) {
    using K = NSEvent::KeyCode;
    switch (key) {
        case Qt::Key_Return: return K::returnKey;
        case Qt::Key_Enter: return 0x4C;
        case Qt::Key_Tab: return K::tab;
        case Qt::Key_Space: return K::space;
        case Qt::Key_Backspace: return K::deleteKey;
        case Qt::Key_Escape: return K::escape;
        case Qt::Key_Delete: return K::forwardDelete;
        case Qt::Key_Home: return K::home;
        case Qt::Key_End: return K::end;
        case Qt::Key_PageUp: return K::pageUp;
        case Qt::Key_PageDown: return K::pageDown;
        case Qt::Key_Left: return K::leftArrow;
        case Qt::Key_Right: return K::rightArrow;
        case Qt::Key_Down: return K::downArrow;
        case Qt::Key_Up: return K::upArrow;
        default: break;
    }
    // Qt's codes for A–Z and 0–9 equal their ASCII characters, so Key_S reaches forCharacter as
    // 'S'.
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) {
        return K::forCharacter(static_cast<char>(key));
    }
    return 0xFFFF;
}

}  // namespace

std::uint64_t nsModifierFlagsFromQt(Qt::KeyboardModifiers modifiers) {
    using F = NSEvent::ModifierFlags;
    std::uint64_t flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= F::shift;
    if (modifiers & Qt::ControlModifier) flags |= F::command;
    if (modifiers & Qt::MetaModifier) flags |= F::control;
    if (modifiers & Qt::AltModifier) flags |= F::option;
    // Each Qt modifier sets its own bit independently, so Shift+Ctrl yields shift | command.
    if (modifiers & Qt::KeypadModifier) flags |= F::numericPad;
    return flags;
}

NSEvent nsEventFromQt(const QKeyEvent& event) {
    NSEvent result;
    // Every event type except KeyRelease is treated as keyDown.
    result.type = event.type() == QEvent::KeyRelease ? NSEvent::EventType::keyUp : NSEvent::EventType::keyDown;
    result.keyCode = keyCodeFromQt(event.key());
    result.characters = event.text().toStdString();
    int key = event.key();
    // Qt reports letter keys in uppercase, so they are lowered here (Key_S gives "s"). Other
    // printable ASCII codes, such as Key_Space, are used as they are, and anything else falls back
    // to the event's text.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) result.charactersIgnoringModifiers = std::string(1, char(key - 'A' + 'a'));
    else if (key >= 0x20 && key < 0x7F) result.charactersIgnoringModifiers = std::string(1, char(key));
    else result.charactersIgnoringModifiers = result.characters;
    result.modifierFlags = nsModifierFlagsFromQt(event.modifiers());
    result.isARepeat = event.isAutoRepeat();
    return result;
}

}  // namespace sys
