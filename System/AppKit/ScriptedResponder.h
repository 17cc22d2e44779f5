#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "System/AppKit/Responder.h"

namespace sys {

// Answers from a script, in order, and records every request, so a test states what the
// person does and checks what was asked. With the script used up, alerts answer their
// default button and panels cancel.
class ScriptedResponder : public Responder {
public:
    AlertAnswer runAlert(const AlertRequest& request) override;
    PanelAnswer runPanel(const PanelRequest& request) override;

    void answerAlert(AlertAnswer answer);
    void answerPanel(PanelAnswer answer);

    std::vector<AlertRequest> alerts() const;
    std::vector<PanelRequest> panels() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::deque<AlertAnswer> alertAnswers_;
    std::deque<PanelAnswer> panelAnswers_;
    std::vector<AlertRequest> alerts_;
    std::vector<PanelRequest> panels_;
};

}  // namespace sys
