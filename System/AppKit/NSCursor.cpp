/*
 * Keeps the process-wide cursor stack and shows its top through the platform's windowing layer. A
 * base cursor, the arrow at first, sits under a vector of pushed cursors, and top() gives the last
 * pushed one or the base. push, pop and set change the stack under its mutex and take the new top
 * out. They call the windowing layer only after the lock is released. Each named cursor is one
 * shared instance, made on its first call.
 */
#include "System/AppKit/NSCursor.h"

#include <mutex>
#include <vector>

#include "System/AppKit/PlatformIntegration.h"

namespace sys {

namespace {

struct CursorStack {
    std::mutex mutex;
    std::shared_ptr<NSCursor> base = std::make_shared<NSCursor>("arrow");
    std::vector<std::shared_ptr<NSCursor>> pushed;

    std::shared_ptr<NSCursor> top() { return pushed.empty() ? base : pushed.back(); }
};

CursorStack& stack() {
    static CursorStack cursors;
    return cursors;
}

void show(const std::shared_ptr<NSCursor>& cursor) {
    PlatformIntegration::current()->windowing()->setCursor(cursor->name());
}

}  // namespace

#define CORVALE_CURSOR(method, name)                                  \
    std::shared_ptr<NSCursor> NSCursor::method() {                    \
        static auto cursor = std::make_shared<NSCursor>(name);        \
        return cursor;                                                \
    }
CORVALE_CURSOR(arrow, "arrow")
CORVALE_CURSOR(iBeam, "iBeam")
CORVALE_CURSOR(pointingHand, "pointingHand")
CORVALE_CURSOR(crosshair, "crosshair")
CORVALE_CURSOR(openHand, "openHand")
CORVALE_CURSOR(closedHand, "closedHand")
CORVALE_CURSOR(resizeLeftRight, "resizeLeftRight")
CORVALE_CURSOR(resizeUpDown, "resizeUpDown")
CORVALE_CURSOR(operationNotAllowed, "operationNotAllowed")
#undef CORVALE_CURSOR

std::shared_ptr<NSCursor> NSCursor::current() {
    std::lock_guard lock(stack().mutex);
    return stack().top();
}

void NSCursor::push() const {
    auto& cursors = stack();
    std::shared_ptr<NSCursor> top;
    {
        std::lock_guard lock(cursors.mutex);
        // The stack stores a new cursor of the same name, not this object, so it holds its own
        // copy of every entry.
        cursors.pushed.push_back(std::make_shared<NSCursor>(name_));
        top = cursors.top();
    }
    show(top);
}

void NSCursor::pop() {
    auto& cursors = stack();
    std::shared_ptr<NSCursor> top;
    {
        std::lock_guard lock(cursors.mutex);
        // With nothing pushed, pop leaves the base as it is and shows nothing.
        if (cursors.pushed.empty()) return;
        cursors.pushed.pop_back();
        top = cursors.top();
    }
    show(top);
}

void NSCursor::set() const {
    auto& cursors = stack();
    {
        std::lock_guard lock(cursors.mutex);
        // With nothing pushed, set replaces the base, so the cursor stays after every later pop.
        auto& slot = cursors.pushed.empty() ? cursors.base : cursors.pushed.back();
        slot = std::make_shared<NSCursor>(name_);
    }
    // show is given a new cursor of this name rather than the slot, so what is shown does not read
    // the slot after the lock is released.
    show(std::make_shared<NSCursor>(name_));
}

}  // namespace sys
