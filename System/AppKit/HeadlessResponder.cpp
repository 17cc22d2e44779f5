/*
 * Answers alerts and panels with no one to ask: each logs one line to standard error and returns a
 * fixed answer.
 */
#include "System/AppKit/HeadlessResponder.h"

#include <cstdio>

namespace sys {

AlertAnswer HeadlessResponder::runAlert(const AlertRequest& request) {
    // The separator appears only when both texts are non-empty.
    std::fprintf(stderr, "alert (no one to ask, default answer): %s%s%s\n", request.messageText.c_str(),
                 request.messageText.empty() || request.informativeText.empty() ? "" : " — ",
                 request.informativeText.c_str());
    AlertAnswer answer;
    answer.response = 1000;
    // The text field's content is passed back unchanged.
    answer.text = request.textField;
    return answer;
}

PanelAnswer HeadlessResponder::runPanel(const PanelRequest& request) {
    std::fprintf(stderr, "%s panel (no one to ask, cancelled)%s%s\n",
                 request.kind == PanelRequest::Kind::open ? "open" : "save",
                 request.title.empty() ? "" : ": ", request.title.c_str());
    return PanelAnswer{};
}

}  // namespace sys
