#pragma once

namespace sys {

// The command line of corvale-clipboard:
//   serve --pasteboard NAME --store FOLDER [--lock-fd N] [--writer-fd N] [--wait-for-writer]
//                                     own the CLIPBOARD selection (the lock held; on the
//                                     writer's socket, one byte answers each byte asked once
//                                     the store's generation is on the desktop)
//   types                             the targets another application offers on the clipboard
//   read TARGET                       one target's bytes, to standard output
// Returns the exit status.
int runClipboardHelper(int argc, char** argv);

}  // namespace sys
