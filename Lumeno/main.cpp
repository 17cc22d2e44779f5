#include <cstdio>

// The settings window is not built yet; the bundle already carries the quick action.
int main() {
    std::puts("Lumeno: the settings window is not available in this build.");
    return 0;
}
