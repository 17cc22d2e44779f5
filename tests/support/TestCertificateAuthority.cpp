/*
 * Creates a self-signed P-256 authority, plus server certificates that it signs on request, and
 * serves TLS through LoopbackTransport. Keys keeps the authority's key and certificate behind a
 * pointer. Each serverTransport call makes a new key and certificate and hands both to a
 * TLSTransport, which owns them along with its SSL_CTX. Each accepted socket gets its own Session,
 * which wraps one SSL object for reading, writing and shutdown.
 */
#include "tests/support/TestCertificateAuthority.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace corvale::test {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using Certificate = std::unique_ptr<X509, decltype(&X509_free)>;

// Every failed OpenSSL step becomes a runtime_error naming that step, so a test stops instead of
// carrying on with a null object.
void check(bool ok, const char* what) {
    if (!ok) throw std::runtime_error(std::string("test certificate authority: ") + what);
}

Key newKey() {
    Key key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    check(key != nullptr, "no key");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value) {
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    // The context supplies the issuer and the subject, from which "hash" and "keyid" are computed.
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr && X509_add_ext(certificate, extension, -1) == 1, "extension");
    // X509_add_ext stores a copy, so the extension made here is freed.
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, signed by the issuer (itself when null).
Certificate newCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey) {
    // Atomic, so certificates made in this process get distinct serials 1, 2, 3… even across
    // threads.
    static std::atomic<long> serial{1};
    Certificate certificate(X509_new(), X509_free);
    X509* c = certificate.get();
    // The value 2 means X.509 version 3, which is what allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial++);
    // Validity starts an hour back, so a small clock difference does not make the certificate not
    // yet valid, and it lasts seven days.
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), 7 * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(c), "CN", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(c, X509_get_subject_name(issuer ? issuer : c));
    X509* signer = issuer ? issuer : c;
    // The subject key identifier comes first; a leaf's "keyid" authority key identifier is copied
    // from the issuer's.
    addExtension(c, signer, NID_subject_key_identifier, "hash");
    if (!issuer) {
        addExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(c, signer, NID_authority_key_identifier, "keyid");
        addExtension(c, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(c, signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
        addExtension(c, signer, NID_ext_key_usage, "serverAuth");
        addExtension(c, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // Signing comes last, since any later change would not be covered by the signature. The signer
    // is the issuer's key, or the certificate's own key when it is self-signed.
    check(X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256()) > 0, "signing");
    return certificate;
}

// TLS over an accepted socket, with one server certificate.
class TLSTransport : public LoopbackTransport {
public:
    TLSTransport(Key key, Certificate certificate)
        : key_(std::move(key)),
          certificate_(std::move(certificate)),
          context_(SSL_CTX_new(TLS_server_method()), SSL_CTX_free) {
        // If SSL_CTX_new returned null, the && stops before the context is used.
        check(context_ && SSL_CTX_use_certificate(context_.get(), certificate_.get()) == 1 &&
                  SSL_CTX_use_PrivateKey(context_.get(), key_.get()) == 1,
              "server context");
    }

    std::string scheme() const override { return "https"; }

    std::unique_ptr<Stream> accept(int fd) override {
        // OpenSSL writes with write(), which raises SIGPIPE when the client has gone: this
        // connection's thread keeps it blocked, and the signal goes with the thread.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        // A client that stops halfway through the handshake does not hold the server forever.
        timeval bound{10, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        // The Session is made before the handshake so that a failed accept still frees the SSL
        // object through the unique_ptr.
        auto stream = std::make_unique<Session>(SSL_new(context_.get()));
        SSL_set_fd(stream->ssl, fd);
        if (SSL_accept(stream->ssl) != 1) {
            // Clears this thread's error queue, so later OpenSSL calls do not report a stale
            // error.
            ERR_clear_error();
            return nullptr;
        }
        return stream;
    }

private:
    struct Session : Stream {
        explicit Session(SSL* ssl) : ssl(ssl) {}
        ~Session() override {
            // Sends the TLS close alert before freeing the connection.
            SSL_shutdown(ssl);
            SSL_free(ssl);
        }
        // Returns SSL_read's count, or zero or a negative value when the connection is closed or
        // fails.
        ssize_t read(char* buffer, std::size_t size) override { return SSL_read(ssl, buffer, static_cast<int>(size)); }
        ssize_t write(const char* bytes, std::size_t size) override {
            return SSL_write(ssl, bytes, static_cast<int>(size));
        }
        // Bytes already decrypted inside OpenSSL do not show on the socket, so a poll alone would
        // miss them.
        bool hasBufferedBytes() const override { return SSL_pending(ssl) > 0; }
        SSL* ssl;
    };

    Key key_;
    Certificate certificate_;
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context_;
};

}  // namespace

struct TestCertificateAuthority::Keys {
    Key key{nullptr, EVP_PKEY_free};
    Certificate certificate{nullptr, X509_free};
};

// The authority's certificate is self-signed, carries CA:TRUE, and may sign certificates.
TestCertificateAuthority::TestCertificateAuthority(const std::string& name) : keys_(std::make_unique<Keys>()) {
    keys_->key = newKey();
    keys_->certificate = newCertificate(keys_->key.get(), name, nullptr, nullptr);
}

TestCertificateAuthority::~TestCertificateAuthority() = default;

void TestCertificateAuthority::writeCertificate(const std::filesystem::path& path) const {
    std::FILE* file = std::fopen(path.c_str(), "w");
    check(file != nullptr, "cannot write the certificate");
    const bool written = PEM_write_X509(file, keys_->certificate.get()) == 1;
    // The file is closed before the failure check, so no FILE is left open when the check throws.
    std::fclose(file);
    check(written, "cannot write the certificate");
}

std::shared_ptr<LoopbackTransport> TestCertificateAuthority::serverTransport() const {
    Key key = newKey();
    Certificate certificate = newCertificate(key.get(), "127.0.0.1", keys_->certificate.get(), keys_->key.get());
    return std::make_shared<TLSTransport>(std::move(key), std::move(certificate));
}

}  // namespace corvale::test
