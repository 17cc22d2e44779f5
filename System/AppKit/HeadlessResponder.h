#pragma once

#include "System/AppKit/Responder.h"

namespace sys {

// No one to ask: an alert answers its default button, a panel cancel, each with one line on
// standard error so the question is not lost silently.
class HeadlessResponder : public Responder {
public:
    AlertAnswer runAlert(const AlertRequest& request) override;
    PanelAnswer runPanel(const PanelRequest& request) override;
};

}  // namespace sys
