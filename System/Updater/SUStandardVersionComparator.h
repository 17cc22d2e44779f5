#pragma once

#include <string_view>

namespace sys {

// The updater's order of version texts. A version is cut into runs of digits (numbers), of
// separators (periods, blanks, punctuation such as "-" or "(") and of anything else
// (letters): "1.10b2 (57)" is 1 . 10 b 2 " (" 57 ")". Before comparing, a commit hash after
// a last dash ("1.5.5-335d3e2") is dropped, and so is every ".0" component that ends a run
// of numbers ("1.0.0pre1" reads as "1pre1", "3.3.0 (5)" as "3.3 (5)"), so a version equals
// itself written with more zeros. Runs are then compared pairwise from the left: numbers by
// value however long, letters by their bytes, separators alike whatever they hold. A number
// or separator beats letters in the same place ("1.0" is newer than "1.0b"), and a number
// beats a separator. When one version runs out, the next run of the longer one that is no
// separator decides: letters make it older ("1.0b" < "1.0"), a number newer
// ("1.0" < "1.0.1").
class SUStandardVersionComparator {
public:
    // Negative when `a` is older than `b`, zero when they are the same version, positive
    // when `a` is newer.
    static int compareVersion(std::string_view a, std::string_view b);
};

}  // namespace sys
