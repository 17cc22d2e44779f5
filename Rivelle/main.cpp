#include <malloc.h>

#include <memory>

#include "Rivelle/ActionRequestHandler.h"
#include "System/Extension/NSExtensionMain.h"

int main(int argc, char** argv) {
    // Pictures are checked and encoded on many threads, one after another. With a heap per
    // thread, each would keep what its last picture freed, and memory would grow with the
    // number of images selected; one heap hands it on to the next.
    mallopt(M_ARENA_MAX, 1);
    sys::registerExtensionPrincipalClass(
        "ActionRequestHandler", [] { return std::make_unique<rivelle::ActionRequestHandler>(); });
    return sys::NSExtensionMain(argc, argv);
}
