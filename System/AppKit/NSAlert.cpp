/*
 * Turns an alert into an AlertRequest for the platform integration's responder and carries the
 * answer back. request() takes a snapshot of the texts, button titles, style, appearance and
 * accessory text field; finish() writes any typed text into that field and returns the response
 * code. runModal() asks at once, beginSheetModal() asks later from the main queue.
 */
#include "System/AppKit/NSAlert.h"

#include "System/AppKit/NSTextField.h"
#include "System/AppKit/NSWindow.h"
#include "System/AppKit/PlatformIntegration.h"
#include "System/Dispatch/DispatchQueue.h"

namespace sys {

NSButton& NSAlert::addButton(const std::string& title) {
    // Buttons are held by shared pointers, so the returned reference stays valid when later
    // buttons grow the vector.
    auto button = std::make_shared<NSButton>();
    button->setTitle(title);
    buttons_.push_back(button);
    return *button;
}

AlertRequest NSAlert::request(AlertRequest::Presentation presentation, long windowNumber) const {
    AlertRequest request;
    request.messageText = messageText;
    request.informativeText = informativeText;
    for (const auto& button : buttons_) request.buttons.push_back(button->title());
    // An alert without buttons gets the platform's single OK button.
    if (request.buttons.empty()) request.buttons.push_back("OK");
    // The cast relies on AlertRequest::Style listing its values in the same order as
    // NSAlert::Style.
    request.style = static_cast<AlertRequest::Style>(alertStyle);
    request.presentation = presentation;
    request.appearance = appearanceName;
    if (auto* field = dynamic_cast<NSTextField*>(accessoryView.get())) request.textField = field->stringValue();
    request.windowNumber = windowNumber;
    return request;
}

long NSAlert::finish(NSView* accessory, const AlertAnswer& answer) {
    auto* field = dynamic_cast<NSTextField*>(accessory);
    if (field && answer.text) field->setStringValue(*answer.text);
    return answer.response;
}

long NSAlert::runModal() {
    auto responder = PlatformIntegration::current()->responder();
    return finish(accessoryView.get(), responder->runAlert(request(AlertRequest::Presentation::applicationModal, 0)));
}

void NSAlert::beginSheetModal(NSWindow& window, std::function<void(long)> completion) {
    // The sheet is asked from the main loop, so this returns first, as on the platform; the
    // alert lives until the sheet ends.
    auto request = this->request(AlertRequest::Presentation::sheet, window.windowNumber());
    // The lambda copies the request and the accessory's shared pointer, so the sheet does not
    // touch this alert object when it runs.
    DispatchQueue::main().async([request, accessory = accessoryView, completion = std::move(completion)] {
        long response = finish(accessory.get(), PlatformIntegration::current()->responder()->runAlert(request));
        if (completion) completion(response);
    });
}

}  // namespace sys
