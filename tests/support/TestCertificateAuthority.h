#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "tests/support/LoopbackHTTPServer.h"

namespace corvale::test {

// A throwaway certificate authority made with OpenSSL for one test run: its certificate goes
// to a file that the code under test is told to trust (never the system's store), and it
// signs the certificate of a loopback HTTPS server (127.0.0.1 and localhost).
class TestCertificateAuthority {
public:
    explicit TestCertificateAuthority(const std::string& name = "Corvale Test Authority");
    ~TestCertificateAuthority();
    TestCertificateAuthority(const TestCertificateAuthority&) = delete;
    TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

    // Writes the authority's certificate as PEM.
    void writeCertificate(const std::filesystem::path& path) const;
    // A transport for LoopbackHTTPServer that serves TLS with a new server certificate
    // signed by this authority.
    std::shared_ptr<LoopbackTransport> serverTransport() const;

    struct Keys;

private:
    std::unique_ptr<Keys> keys_;
};

}  // namespace corvale::test
