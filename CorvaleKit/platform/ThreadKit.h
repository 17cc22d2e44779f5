#pragma once

#include <functional>

namespace corvale {

class ThreadKit {
public:
    ThreadKit() = delete;

    // Runs the work on the main queue and returns once it has run. Called on the main thread
    // it runs the work at once, as waiting there would never end.
    static void syncBackgroundToMain(const std::function<void()>& work);
};

}  // namespace corvale
