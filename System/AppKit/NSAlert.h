#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "System/AppKit/NSButton.h"
#include "System/AppKit/NSView.h"
#include "System/AppKit/Responder.h"

namespace sys {

class NSWindow;

// An alert: a message, an informative text, up to three buttons (the first added answers
// 1000 and is the default, the second 1001, the third 1002), a style, an optional accessory
// view and an appearance. The platform integration's responder asks the person: a real
// dialog on the desktop, a script in tests, the default button when no one can be asked.
class NSAlert {
public:
    enum class Style { warning, informational, critical };

    std::string messageText;
    std::string informativeText;
    Style alertStyle = Style::warning;
    // A text field here is shown as a one-line field; after the alert it holds what was typed.
    std::shared_ptr<NSView> accessoryView;
    // The appearance name ("NSAppearanceNameAqua", "NSAppearanceNameDarkAqua"); empty for the
    // system's.
    std::string appearanceName;

    NSButton& addButton(const std::string& title);
    const std::vector<std::shared_ptr<NSButton>>& buttons() const { return buttons_; }

    // Application-modal: returns the response.
    long runModal();
    // Window-modal on `window`; returns at once, `completion` gets the response on the main
    // queue when the sheet ends.
    void beginSheetModal(NSWindow& window, std::function<void(long)> completion);

    // What the responder is asked.
    AlertRequest request(AlertRequest::Presentation presentation, long windowNumber) const;

private:
    static long finish(NSView* accessory, const AlertAnswer& answer);

    std::vector<std::shared_ptr<NSButton>> buttons_;
};

}  // namespace sys
