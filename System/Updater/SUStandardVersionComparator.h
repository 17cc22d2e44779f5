#pragma once

#include <string_view>

namespace sys {

// The updater's order of version texts. A version is cut into runs of digits (numbers), of
// periods (separators) and of anything else (letters): "1.10b2" is 1 . 10 b 2. Runs are
// compared pairwise from the left: numbers by value however long, letters by their bytes,
// separators alike. A number or separator beats letters in the same place ("1.0" is newer
// than "1.0b"), and a number beats a separator. When one version runs out, what follows in
// the longer one decides: letters make it older ("1.0b" < "1.0"), anything else newer
// ("1.0" < "1.0.1").
class SUStandardVersionComparator {
public:
    // Negative when `a` is older than `b`, zero when they are the same version, positive
    // when `a` is newer.
    static int compareVersion(std::string_view a, std::string_view b);
};

}  // namespace sys
