/*
 * Wraps the crypto library's EVP message-digest calls. A Digest owns an EVP_MD_CTX through
 * Context, set up in the constructor. update records a failure instead of throwing, so the error
 * surfaces once, in finish. hashed uses the one-shot EVP_Digest with no context, and encode turns
 * raw digest bytes into lowercase hex or base64.
 */
#include "CorvaleKit/foundation/Digest.h"

#include "CorvaleKit/foundation/AppError.h"
#include "System/Foundation/LibCrypto.h"

namespace corvale {

namespace {

// A HashType value outside these six cases yields null.
const EVP_MD* algorithm(HashType type) {
    switch (type) {
        case HashType::md5: return sys::libCrypto().EVP_md5();
        case HashType::sha1: return sys::libCrypto().EVP_sha1();
        case HashType::sha224: return sys::libCrypto().EVP_sha224();
        case HashType::sha256: return sys::libCrypto().EVP_sha256();
        case HashType::sha384: return sys::libCrypto().EVP_sha384();
        case HashType::sha512: return sys::libCrypto().EVP_sha512();
    }
    return nullptr;
}

}  // namespace

struct Digest::Context {
    // Null when allocation fails, which the constructor checks; EVP_MD_CTX_free accepts null, so
    // the destructor needs no test.
    EVP_MD_CTX* ctx = sys::libCrypto().EVP_MD_CTX_new();
    // Set once and never cleared, so after a failed update later updates are skipped and finish
    // throws.
    bool failed = false;
    ~Context() { sys::libCrypto().EVP_MD_CTX_free(ctx); }
};

// context_ is already built when the check below throws, so its destructor frees the EVP context.
Digest::Digest(HashType type) : context_(std::make_unique<Context>()), type_(type) {
    if (context_->ctx == nullptr || sys::libCrypto().EVP_DigestInit_ex(context_->ctx, algorithm(type), nullptr) != 1) {
        throw AppError("The digest algorithm is not available.");
    }
}

// Defaulted here, where Context is a complete type, as unique_ptr's deleter requires.
Digest::~Digest() = default;

void Digest::update(const void* bytes, std::size_t count) {
    // Empty runs never reach EVP, so a null pointer with a zero count is accepted.
    if (count == 0 || context_->failed) return;
    if (sys::libCrypto().EVP_DigestUpdate(context_->ctx, bytes, count) != 1) context_->failed = true;
}

std::vector<std::uint8_t> Digest::finish() {
    std::vector<std::uint8_t> out(EVP_MAX_MD_SIZE, 0);
    unsigned int length = 0;
    // A length other than digestLength(type_), for example anything but 32 for sha256, is treated
    // as a failure.
    if (context_->failed || sys::libCrypto().EVP_DigestFinal_ex(context_->ctx, out.data(), &length) != 1 ||
        length != digestLength(type_)) {
        throw AppError("The digest could not be computed.");
    }
    // The buffer starts at EVP_MAX_MD_SIZE and shrinks to the real length, for example 32 bytes
    // for sha256.
    out.resize(length);
    return out;
}

std::optional<std::string> Digest::hashed(const void* bytes, std::size_t count, HashType type,
                                          HashOutputType output) {
    // One run needs no context of ours: OpenSSL's one-shot call takes any size_t length and
    // the digest stays on the stack, so a short input pays for little more than the hash.
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Failure returns nullopt here, where the streaming path throws AppError.
    if (sys::libCrypto().EVP_Digest(bytes, count, out, &length, algorithm(type), nullptr) != 1 ||
        length != digestLength(type))
        return std::nullopt;
    return encode(out, length, output);
}

std::string Digest::encode(const std::uint8_t* digest, std::size_t length, HashOutputType output) {
    if (output == HashOutputType::hex) {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string text(length * 2, '\0');
        for (std::size_t i = 0; i < length; ++i) {
            // The high nibble comes first: byte 0xa7 becomes "a7".
            text[2 * i] = kDigits[digest[i] >> 4];
            text[2 * i + 1] = kDigits[digest[i] & 0x0f];
        }
        return text;
    }
    // EVP_EncodeBlock writes padded base64 without line breaks, plus a terminator.
    std::string text(4 * ((length + 2) / 3) + 1, '\0');
    const int written = sys::libCrypto().EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()), digest,
                                        static_cast<int>(length));
    text.resize(static_cast<std::size_t>(written));
    return text;
}

}  // namespace corvale
