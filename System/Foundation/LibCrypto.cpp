/*
 * Binds the crypto library's functions once, on the first libCrypto() call, and ends the program
 * with the loader's reason when the library cannot be opened.
 */
#include "System/Foundation/LibCrypto.h"

#include "System/Base/Fatal.h"

namespace sys {

LibCrypto::LibCrypto() {
    SystemLibrary library(CORVALE_LIBCRYPTO_SONAME);
    CORVALE_LIBCRYPTO_FUNCTIONS(CORVALE_BIND_LIBRARY_FUNCTION)
    if (!library.isLoaded()) fatal("The crypto library could not be loaded: " + library.problem());
}

const LibCrypto& libCrypto() {
    static const LibCrypto loaded;
    return loaded;
}

}  // namespace sys
