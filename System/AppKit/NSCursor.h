#pragma once

#include <memory>
#include <string>

namespace sys {

// A mouse cursor of the desktop's theme, by its platform name. The application keeps a stack:
// push() shows a cursor until the matching pop().
class NSCursor {
public:
    explicit NSCursor(std::string name) : name_(std::move(name)) {}

    static std::shared_ptr<NSCursor> arrow();
    static std::shared_ptr<NSCursor> iBeam();
    static std::shared_ptr<NSCursor> pointingHand();
    static std::shared_ptr<NSCursor> crosshair();
    static std::shared_ptr<NSCursor> openHand();
    static std::shared_ptr<NSCursor> closedHand();
    static std::shared_ptr<NSCursor> resizeLeftRight();
    static std::shared_ptr<NSCursor> resizeUpDown();
    static std::shared_ptr<NSCursor> operationNotAllowed();

    // The cursor shown now.
    static std::shared_ptr<NSCursor> current();

    const std::string& name() const { return name_; }

    void push() const;
    // Takes the top cursor off the stack; on an empty stack nothing happens.
    static void pop();
    // Shows this cursor in place of the top of the stack (the stack's base when it is empty).
    void set() const;

private:
    std::string name_;
};

}  // namespace sys
