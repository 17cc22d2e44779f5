#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sys::tools {

// The corvale-pasteboard command: `list` shows the change count and each item's types with
// their sizes (and pixel sizes for images); `get <type>` writes that type's bytes to `out`.
// `--name <pasteboard>` picks a pasteboard other than the general one. Returns the exit
// status: 0 done, 1 nothing of that type or a store failure, 2 a usage error.
int runPasteboardTool(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace sys::tools
