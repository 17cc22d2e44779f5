#pragma once

#include <string>
#include <vector>

namespace sys {

// The command line of corvale-clipboard:
//   serve --pasteboard NAME --store FOLDER [--lock-fd N] [--ready-fd N]
//                                                          own the CLIPBOARD selection (the
//                                                          lock held, a byte on the ready
//                                                          descriptor once the selection is ours)
//   types                                                  the MIME types on the clipboard
//   read MIME                                              one type's bytes, to standard output
// Returns the exit status.
int runClipboardHelper(int argc, char** argv);

}  // namespace sys
