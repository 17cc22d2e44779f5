/*
 * Entry point that returns the clipboard helper's exit status.
 */
#include "System/AppKit/Qt/Tools/ClipboardHelper.h"

int main(int argc, char** argv) { return sys::runClipboardHelper(argc, argv); }
