#pragma once

#include <memory>
#include <vector>

#include "System/Services/PHPickerResult.h"

namespace sys {

class PHPickerViewController;

enum class PHPickerFilter { images, videos, any };

struct PHPickerConfiguration {
    // How many items the person may pick; 0 for as many as they like.
    int selectionLimit = 1;
    PHPickerFilter filter = PHPickerFilter::any;
};

class PHPickerViewControllerDelegate {
public:
    virtual ~PHPickerViewControllerDelegate() = default;
    // Once per presentation, on the main queue; no results when the person cancelled.
    virtual void picker(PHPickerViewController& picker, const std::vector<PHPickerResult>& results) = 0;
};

// The photo picker. With no photo library on this platform the person picks files in the
// open panel of the platform integration's responder (the desktop's file dialog; a script
// in tests; cancel where no one can be asked); each picked file becomes one result.
class PHPickerViewController : public std::enable_shared_from_this<PHPickerViewController> {
public:
    explicit PHPickerViewController(PHPickerConfiguration configuration = {})
        : configuration_(configuration) {}

    const PHPickerConfiguration& configuration() const { return configuration_; }
    // Held strongly until the report has been made.
    std::shared_ptr<PHPickerViewControllerDelegate> delegate;

    // Shows the picker and returns at once; the delegate hears the results on the main
    // queue. Must be held by a shared_ptr.
    void present();

    // The results for a list of files, as the picker hands them over.
    static std::vector<PHPickerResult> results(const std::vector<URL>& files, int selectionLimit = 0);

private:
    PHPickerConfiguration configuration_;
};

}  // namespace sys
