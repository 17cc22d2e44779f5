#pragma once

namespace sys {

// What the standard user driver tells its delegate; every answer has a default.
class SPUStandardUserDriverDelegate {
public:
    virtual ~SPUStandardUserDriverDelegate() = default;
    // The driver is about to show an alert or window of its own.
    virtual void standardUserDriverWillShowModalAlert() {}
    // It closed it.
    virtual void standardUserDriverDidShowModalAlert() {}
};

}  // namespace sys
