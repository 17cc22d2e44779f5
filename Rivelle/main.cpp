#include <memory>

#include "Rivelle/ActionRequestHandler.h"
#include "System/Extension/NSExtensionMain.h"

int main(int argc, char** argv) {
    sys::registerExtensionPrincipalClass(
        "ActionRequestHandler", [] { return std::make_unique<rivelle::ActionRequestHandler>(); });
    return sys::NSExtensionMain(argc, argv);
}
