/*
 * Records every alert and panel request and answers each from a first-in, first-out queue of
 * scripted answers. One mutex guards all four lists, so scripting and inspecting may happen from
 * another thread.
 */
#include "System/AppKit/ScriptedResponder.h"

namespace sys {

AlertAnswer ScriptedResponder::runAlert(const AlertRequest& request) {
    std::lock_guard lock(mutex_);
    alerts_.push_back(request);
    // With nothing scripted, the alert takes its default button (1000) and returns the text
    // field's starting text, or no text when it had no field.
    if (alertAnswers_.empty()) return AlertAnswer{1000, request.textField};
    AlertAnswer answer = std::move(alertAnswers_.front());
    alertAnswers_.pop_front();
    return answer;
}

PanelAnswer ScriptedResponder::runPanel(const PanelRequest& request) {
    std::lock_guard lock(mutex_);
    panels_.push_back(request);
    // An unscripted panel answers cancel (0) with no paths.
    if (panelAnswers_.empty()) return PanelAnswer{};
    PanelAnswer answer = std::move(panelAnswers_.front());
    panelAnswers_.pop_front();
    return answer;
}

void ScriptedResponder::answerAlert(AlertAnswer answer) {
    std::lock_guard lock(mutex_);
    alertAnswers_.push_back(std::move(answer));
}

void ScriptedResponder::answerPanel(PanelAnswer answer) {
    std::lock_guard lock(mutex_);
    panelAnswers_.push_back(std::move(answer));
}

std::vector<AlertRequest> ScriptedResponder::alerts() const {
    std::lock_guard lock(mutex_);
    return alerts_;
}

std::vector<PanelRequest> ScriptedResponder::panels() const {
    std::lock_guard lock(mutex_);
    return panels_;
}

// Clears unused answers along with the recorded requests, so a leftover answer cannot reach a
// later request.
void ScriptedResponder::clear() {
    std::lock_guard lock(mutex_);
    alerts_.clear();
    panels_.clear();
    alertAnswers_.clear();
    panelAnswers_.clear();
}

}  // namespace sys
