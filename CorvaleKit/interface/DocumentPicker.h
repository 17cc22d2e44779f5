#pragma once

#include <functional>
#include <vector>

#include "System/Foundation/URL.h"
#include "System/Foundation/UTType.h"
#include "System/UI/Binding.h"
#include "System/UI/View.h"

namespace corvale {

// An invisible view that asks for a file or folder the way a view presents a sheet: when the
// bound flag turns true it runs the open panel, sets the flag back to false when the panel
// closes, and reports the chosen item or the cancellation. A flag already true when the view
// is first shown opens nothing: only a change does.
struct DocumentPicker {
    sys::Binding<bool> isPresented;
    std::vector<sys::UTType> documentTypes;
    std::function<void()> onCancel;
    std::function<void(const std::vector<sys::URL>&)> onDocumentsPicked;

    sys::View body() const;
};

}  // namespace corvale
