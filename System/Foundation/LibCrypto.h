#pragma once

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "System/Foundation/BundledModule.h"

#define CORVALE_LIBCRYPTO_FUNCTIONS(F) \
    F(EVP_EncodeBlock) \
    F(EVP_DecodeBlock) \
    F(OPENSSL_cleanse) \
    F(HMAC) \
    F(CRYPTO_memcmp) \
    F(EVP_PKEY_new_raw_public_key) \
    F(EVP_PKEY_free) \
    F(EVP_MD_CTX_new) \
    F(EVP_MD_CTX_free) \
    F(EVP_DigestVerifyInit) \
    F(EVP_DigestVerify) \
    F(EVP_md5) \
    F(EVP_sha1) \
    F(EVP_sha224) \
    F(EVP_sha256) \
    F(EVP_sha384) \
    F(EVP_sha512) \
    F(EVP_DigestInit_ex) \
    F(EVP_DigestUpdate) \
    F(EVP_DigestFinal_ex) \
    F(EVP_Digest)

namespace sys {

// The system's crypto library, opened the first time a digest, a signature check or base64
// is wanted: loading it cost a start more than anything done with it there. It is needed like
// a linked library: a system without it ends the program at that first use, saying why.
struct LibCrypto {
    CORVALE_LIBCRYPTO_FUNCTIONS(CORVALE_LIBRARY_FUNCTION)

private:
    LibCrypto();
    friend const LibCrypto& libCrypto();
};

// The functions, the library opened on the first call.
const LibCrypto& libCrypto();

}  // namespace sys
