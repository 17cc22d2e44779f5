#include <malloc.h>

#include <memory>

#include "Rivelle/ActionRequestHandler.h"
#include "System/AppKit/NSPasteboard.h"
#include "System/Extension/NSExtensionMain.h"

int main(int argc, char** argv) {
    // Pictures are checked and encoded on many threads, one after another. With a heap per
    // thread, each would keep what its last picture freed, and memory would grow with the
    // number of images selected; two heaps hand it on to the next picture (one alone makes
    // the encoder's threads wait for each other).
    mallopt(M_ARENA_MAX, 2);
    // The images go to the general pasteboard: it gets ready (on a desktop, its clipboard
    // owner starts) while the files are still being checked.
    sys::setExtensionRequestPreparation([] { sys::NSPasteboard::general().prepareForWriting(); });
    sys::registerExtensionPrincipalClass(
        "ActionRequestHandler", [] { return std::make_unique<rivelle::ActionRequestHandler>(); });
    return sys::NSExtensionMain(argc, argv);
}
