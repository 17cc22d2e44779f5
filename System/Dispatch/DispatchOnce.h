#pragma once

#include <mutex>
#include <utility>

namespace sys {

// Runs a block once for the lifetime of the token, whichever thread comes first; the
// others wait until it has run. If the block throws, the next caller tries again.
class DispatchOnce {
public:
    template <class F>
    void perform(F&& block) {
        std::call_once(flag_, std::forward<F>(block));
    }

private:
    std::once_flag flag_;
};

}  // namespace sys
