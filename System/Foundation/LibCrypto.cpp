#include "System/Foundation/LibCrypto.h"

#include "System/Base/Fatal.h"
#include "System/Foundation/BundledModule.h"

namespace sys {

LibCrypto::LibCrypto() {
    SystemLibrary library(CORVALE_LIBCRYPTO_SONAME);
    library.bind(EVP_EncodeBlock, "EVP_EncodeBlock");
    library.bind(EVP_DecodeBlock, "EVP_DecodeBlock");
    library.bind(OPENSSL_cleanse, "OPENSSL_cleanse");
    library.bind(HMAC, "HMAC");
    library.bind(CRYPTO_memcmp, "CRYPTO_memcmp");
    library.bind(EVP_PKEY_new_raw_public_key, "EVP_PKEY_new_raw_public_key");
    library.bind(EVP_PKEY_free, "EVP_PKEY_free");
    library.bind(EVP_MD_CTX_new, "EVP_MD_CTX_new");
    library.bind(EVP_MD_CTX_free, "EVP_MD_CTX_free");
    library.bind(EVP_DigestVerifyInit, "EVP_DigestVerifyInit");
    library.bind(EVP_DigestVerify, "EVP_DigestVerify");
    library.bind(EVP_md5, "EVP_md5");
    library.bind(EVP_sha1, "EVP_sha1");
    library.bind(EVP_sha224, "EVP_sha224");
    library.bind(EVP_sha256, "EVP_sha256");
    library.bind(EVP_sha384, "EVP_sha384");
    library.bind(EVP_sha512, "EVP_sha512");
    library.bind(EVP_DigestInit_ex, "EVP_DigestInit_ex");
    library.bind(EVP_DigestUpdate, "EVP_DigestUpdate");
    library.bind(EVP_DigestFinal_ex, "EVP_DigestFinal_ex");
    library.bind(EVP_Digest, "EVP_Digest");
    if (!library.isLoaded()) fatal("The crypto library could not be loaded: " + library.problem());
}

const LibCrypto& LibCrypto::shared() {
    static const LibCrypto loaded;
    return loaded;
}

}  // namespace sys
