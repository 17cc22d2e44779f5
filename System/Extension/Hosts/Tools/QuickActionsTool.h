#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace sys::tools {

// The corvale-quick-actions command:
//   list                        the quick actions and a switch per file manager, as the page
//   on|off MANAGER|all [ID]     turns one file manager's switch (or every one listed) for the
//                               action ID (or every action)
// `--plug-ins DIR` names the plug-ins folder; by default the one of the application installed
// beside the tool (<prefix>/lib/lumeno/Lumeno.app/Contents/PlugIns). Returns the exit status:
// 0 done, 1 a switch failed (its message on `err`), 2 a usage error.
int runQuickActionsTool(const std::vector<std::string>& arguments, const std::string& defaultPlugIns,
                        std::ostream& out, std::ostream& err);

}  // namespace sys::tools
