#pragma once

// Internal to System/UI.

#include <memory>
#include <vector>

namespace sys::detail {

class Element;

// The storage a view struct's property keeps at the view's place, across evaluations.
struct PropertySlot {
    std::shared_ptr<void> storage;
};

// A property of a view struct that the framework connects to the view's place before each
// evaluation of body (State, StateObject, ObservedObject, Environment, FocusState).
// Properties make themselves known by being constructed while a PropertyRecorder records:
// the framework copies a view struct under one, so it finds them in declaration order.
class DynamicProperty {
public:
    virtual ~DynamicProperty() = default;
    virtual void bind(PropertySlot& slot, Element& owner) = 0;

protected:
    DynamicProperty();
    DynamicProperty(const DynamicProperty&);
    DynamicProperty& operator=(const DynamicProperty&) = default;
};

// Records, on this thread, every DynamicProperty constructed while it lives.
class PropertyRecorder {
public:
    PropertyRecorder();
    ~PropertyRecorder();
    PropertyRecorder(const PropertyRecorder&) = delete;
    PropertyRecorder& operator=(const PropertyRecorder&) = delete;

    std::vector<DynamicProperty*> take() { return std::move(recorded_); }
    static void record(DynamicProperty* property);

private:
    PropertyRecorder* previous_;
    std::vector<DynamicProperty*> recorded_;
};

// Asks for the element behind `handle` to be evaluated again (from any thread).
void invalidate(const std::weak_ptr<struct ElementHandle>& handle);

}  // namespace sys::detail
