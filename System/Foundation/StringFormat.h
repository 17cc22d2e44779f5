#pragma once

#include <string>
#include <vector>

namespace sys {

// String(format:) for texts: each "%@" of `pattern` takes the next of `arguments`, "%N$@" the
// N-th (so a translation may reorder them), "%%" is a "%"; any other directive, or an
// argument that is missing, stays as written or is left out. Arguments go in as they stand.
std::string stringWithFormat(const std::string& pattern, const std::vector<std::string>& arguments);

}  // namespace sys
