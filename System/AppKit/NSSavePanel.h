#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "System/AppKit/Responder.h"
#include "System/Foundation/URL.h"
#include "System/Foundation/UTType.h"

namespace sys {

class NSWindow;

// A panel where the person names a file to save. The platform integration's responder asks
// (the desktop's file dialog, a script in tests, cancel when no one can be asked). A panel
// ends with 1 (OK) and a URL, or 0 (cancel). A panel begun with begin() or
// beginSheetModal() must be held by a shared_ptr: it keeps itself alive until its completion ran.
class NSSavePanel : public std::enable_shared_from_this<NSSavePanel> {
public:
    NSSavePanel();
    virtual ~NSSavePanel() = default;

    std::string title;
    std::string message;
    std::string prompt;
    std::string nameFieldStringValue;
    std::optional<URL> directoryURL;
    std::vector<UTType> allowedContentTypes;  // empty allows every type
    bool canCreateDirectories = true;
    bool showsTagField = true;
    // The window level (NSWindowLevel::floating keeps the panel above other windows).
    int level = 0;

    // Application-modal: returns 1 or 0.
    long runModal();
    // Free-standing: returns at once; `completion` gets the response on the main queue.
    void begin(std::function<void(long)> completion);
    // Window-modal on `window`, otherwise as begin().
    void beginSheetModal(NSWindow& window, std::function<void(long)> completion);

    // The chosen file, after OK.
    std::optional<URL> url() const;
    // What the responder is asked.
    virtual PanelRequest request() const;

protected:
    // Takes the responder's answer; links are resolved when the panel asks for it.
    virtual void accept(const PanelAnswer& answer);
    std::vector<URL> urls_;

private:
    long ask(PanelRequest request);
    void askLater(PanelRequest request, std::function<void(long)> completion);
};

}  // namespace sys
