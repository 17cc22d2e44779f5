#pragma once

#include "System/AppKit/Responder.h"

class QWidget;

namespace sys {

// Asks the person with real dialogs: a QMessageBox for an alert (a QDialog when it carries a
// text field), a QFileDialog for a panel (the desktop portal's where one runs). Application-
// modal requests block the application's windows, sheets only their window; either way the
// dialog's own loop keeps draining the main queue.
class QtResponder : public Responder {
public:
    AlertAnswer runAlert(const AlertRequest& request) override;
    PanelAnswer runPanel(const PanelRequest& request) override;

    // The name filters a panel offers for its content types (MIME types where the type has
    // them, else its file name extensions); empty allows every file.
    static std::vector<std::string> nameFilters(const std::vector<std::string>& contentTypes);
};

}  // namespace sys
