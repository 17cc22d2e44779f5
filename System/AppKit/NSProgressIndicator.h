#pragma once

#include "System/AppKit/NSView.h"

namespace sys {

// A progress bar: a value between a minimum and a maximum, or, when indeterminate, only
// that work goes on.
class NSProgressIndicator : public NSView {
public:
    explicit NSProgressIndicator(NSRect frame = {}) : NSView(frame) {}

    const char* className() const override { return "NSProgressIndicator"; }
    bool isKindOfClass(std::string_view name) const override {
        return name == "NSProgressIndicator" || NSView::isKindOfClass(name);
    }

    double minValue() const { return minValue_; }
    void setMinValue(double value);
    double maxValue() const { return maxValue_; }
    void setMaxValue(double value);
    // Held between the minimum and the maximum.
    double doubleValue() const { return value_; }
    void setDoubleValue(double value);
    void incrementBy(double delta) { setDoubleValue(value_ + delta); }
    bool isIndeterminate() const { return indeterminate_; }
    void setIndeterminate(bool indeterminate);
    // How far along, from 0 to 1; 0 when indeterminate or the range is empty.
    double fraction() const;

protected:
    void peerAttached() override;

private:
    void changed();

    double minValue_ = 0;
    double maxValue_ = 100;
    double value_ = 0;
    bool indeterminate_ = true;
};

}  // namespace sys
