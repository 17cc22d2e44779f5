/*
 * Hands the selection query straight to the text view.
 */
#include "CorvaleKit/platform/NSTextViewExt.h"

#include "System/AppKit/NSTextView.h"

namespace corvale {

std::string selectedText(const sys::NSTextView& textView) { return textView.selectedText(); }

}  // namespace corvale
