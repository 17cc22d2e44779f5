/*
 * Turns the panel's settings into a request for the platform integration's responder and keeps the
 * file that comes back. runModal() asks right away. begin() and beginSheetModal() post the same
 * ask() to the main queue, capturing a shared_ptr so the panel lives until its completion has run.
 * accept() keeps at most one absolute path, which url() then returns.
 */
#include "System/AppKit/NSSavePanel.h"

#include "System/AppKit/NSApplication.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/Base/Fatal.h"
#include "System/Dispatch/DispatchQueue.h"

namespace sys {

NSSavePanel::NSSavePanel() = default;

PanelRequest NSSavePanel::request() const {
    PanelRequest request;
    request.kind = PanelRequest::Kind::save;
    request.title = title;
    request.message = message;
    request.prompt = prompt;
    request.canChooseFiles = true;
    request.canChooseDirectories = false;
    request.canCreateDirectories = canCreateDirectories;
    request.resolvesAliases = false;
    for (const auto& type : allowedContentTypes) request.allowedContentTypes.push_back(type.identifier());
    // A directory URL that is not a file URL is not passed on, so the responder picks its own
    // starting folder.
    if (directoryURL && directoryURL->isFileURL()) request.directory = directoryURL->path();
    request.nameFieldValue = nameFieldStringValue;
    // Any level at or above NSWindowLevel::floating asks for a panel that stays above other
    // windows.
    request.floating = level >= NSWindowLevel::floating;
    request.showsTagField = showsTagField;
    return request;
}

void NSSavePanel::accept(const PanelAnswer& answer) {
    urls_.clear();
    // Only absolute paths count: an answer is never read relative to the working folder.
    for (const auto& path : answer.paths) {
        if (!path.empty() && path.front() == '/') urls_.push_back(URL::fileURLWithPath(path));
    }
    // A save panel names one file. When the responder returns several usable paths, only the first
    // is kept.
    if (!urls_.empty()) urls_.resize(1);
}

long NSSavePanel::ask(PanelRequest request) {
    auto answer = PlatformIntegration::current()->responder()->runPanel(request);
    bool ok = answer.response == NSApplication::ModalResponse::OK;
    if (ok) accept(answer);
    else urls_.clear();
    // An OK without a usable path is a cancel: the caller would have nothing to write to.
    return ok && !urls_.empty() ? NSApplication::ModalResponse::OK : NSApplication::ModalResponse::cancel;
}

long NSSavePanel::runModal() { return ask(request()); }

void NSSavePanel::begin(std::function<void(long)> completion) { askLater(request(), std::move(completion)); }

void NSSavePanel::beginSheetModal(NSWindow& window, std::function<void(long)> completion) {
    auto request = this->request();
    request.presentation = AlertRequest::Presentation::sheet;
    request.windowNumber = window.windowNumber();
    askLater(std::move(request), std::move(completion));
}

void NSSavePanel::askLater(PanelRequest request, std::function<void(long)> completion) {
    // weak_from_this() only locks when a shared_ptr owns the panel. Without one, nothing could
    // keep the panel alive until the queued ask runs.
    auto self = weak_from_this().lock();
    if (!self) fatal("NSSavePanel: a panel begun without waiting must be held by a shared_ptr");
    // The captured self keeps the panel alive until the block has asked and called completion. The
    // request is copied into the block, so later changes to the panel's fields do not affect it.
    DispatchQueue::main().async([self, request = std::move(request), completion = std::move(completion)] {
        long response = self->ask(request);
        if (completion) completion(response);
    });
}

std::optional<URL> NSSavePanel::url() const {
    if (urls_.empty()) return std::nullopt;
    return urls_.front();
}

}  // namespace sys
