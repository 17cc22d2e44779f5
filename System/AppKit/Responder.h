#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sys {

// What an alert asks of a person. Buttons are listed in the order they were added; the
// first is the default and answers 1000, the second 1001, the third 1002.
struct AlertRequest {
    enum class Style { warning, informational, critical };
    enum class Presentation { applicationModal, sheet };

    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
    Style style = Style::warning;
    Presentation presentation = Presentation::applicationModal;
    // The appearance name the alert was dressed with ("NSAppearanceNameAqua", ...), empty
    // for the system's.
    std::string appearance;
    // A one-line text field as accessory view, holding this text at the start.
    std::optional<std::string> textField;
    // The window a sheet is attached to (NSWindow::windowNumber()); 0 for none.
    long windowNumber = 0;
};

struct AlertAnswer {
    long response = 1000;
    // The text field's content when the alert ended, when it had one.
    std::optional<std::string> text;
};

// What an open or save panel asks of a person.
struct PanelRequest {
    enum class Kind { open, save };

    Kind kind = Kind::open;
    std::string title;
    std::string message;
    std::string prompt;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool allowsMultipleSelection = false;
    bool canCreateDirectories = true;
    bool resolvesAliases = true;
    // Content type identifiers; empty allows every file.
    std::vector<std::string> allowedContentTypes;
    std::string directory;          // absolute path to start in; empty for the desktop's choice
    std::string nameFieldValue;     // proposed name of a save panel
    AlertRequest::Presentation presentation = AlertRequest::Presentation::applicationModal;
    long windowNumber = 0;          // the window a sheet is attached to
    bool floating = false;          // kept above the other windows
    bool showsTagField = false;
};

struct PanelAnswer {
    // 1 (OK) when the person chose, 0 (cancel) otherwise.
    long response = 0;
    std::vector<std::string> paths;  // absolute paths of what was chosen
};

// Answers the things a person answers: alerts and panels. The desktop integration shows real
// dialogs; the headless one answers every alert with its default button and every panel with
// cancel; tests script the answers. Calls come on the main thread and return the answer.
class Responder {
public:
    virtual ~Responder() = default;

    virtual AlertAnswer runAlert(const AlertRequest& request) = 0;
    virtual PanelAnswer runPanel(const PanelRequest& request) = 0;
};

}  // namespace sys
