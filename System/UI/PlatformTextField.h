#pragma once

#include <functional>
#include <optional>
#include <string>

#include "System/AppKit/NSTextField.h"
#include "System/UI/Font.h"

namespace sys {

// The desktop text field behind a declarative TextField: an NSTextField (so the desktop's
// own line edit, the responder chain and the Edit menu serve it) that reports what the person
// types and carries what the host dresses the widget with.
class PlatformTextField : public NSTextField {
public:
    std::string placeholderString;
    Font::Resolved font;
    bool isEnabled = true;
    // Called with the new text after each change the person makes.
    std::function<void(const std::string&)> onTextChange;

protected:
    void textDidChange() override {
        if (onTextChange) onTextChange(stringValue());
    }
};

}  // namespace sys
