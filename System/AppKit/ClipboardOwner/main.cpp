/*
 * Runs the clipboard helper with its arguments and exits with its result.
 */
#include "System/AppKit/ClipboardOwner/ClipboardHelper.h"

int main(int argc, char** argv) { return sys::runClipboardHelper(argc, argv); }
