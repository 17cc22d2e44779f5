// The updater's costs that grow with their input: reading an appcast and choosing its best
// item, against pugixml's parse of the same text alone; a 16 MiB feed whose newest release
// carries 4 MiB of notes, read, chosen from and its notes made into the alert's text (what a
// person waits for between the feed's last byte and the alert), against pugixml's parse of
// the same bytes, for an ordinary feed and a hostile one; and checking the Ed25519
// signature of a 50 MB archive, against `openssl pkeyutl -verify` on the same bytes (a whole
// process, as a publisher's script would run it).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <pugixml.hpp>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "System/Foundation/Base64.h"
#include "System/Updater/SUAppcast.h"
#include "System/Updater/SUSignatureVerifier.h"
#include "System/Updater/detail/PlainText.h"
#include "bench/ScratchHome.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A feed of `count` releases as a publisher writes them, the newest in the middle.
std::string appcast(int count) {
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\" xmlns:sparkle=\"") +
                      sys::SUAppcast::sparkleNamespace + "\">\n<channel>\n<title>Lumeno</title>\n";
    for (int i = 0; i < count; ++i) {
        const std::string version = std::to_string(i == count / 2 ? 100000 : 1000 + i);
        xml +=
            "<item>\n<title>Lumeno " + version +
            "</title>\n<pubDate>Sat, 26 Jul 2025 10:00:00 +0000</pubDate>\n"
            "<sparkle:version>" +
            version + "</sparkle:version>\n<sparkle:shortVersionString>1." + version +
            "</sparkle:shortVersionString>\n<sparkle:minimumSystemVersion>5.10</sparkle:minimumSystemVersion>\n"
            "<description><![CDATA[<h2>What's new</h2><ul><li>Faster exports</li><li>Fixes</li></ul>]]></description>\n"
            "<enclosure url=\"https://updates.example.org/Lumeno-" +
            version +
            ".tar.xz\" length=\"48123456\" type=\"application/octet-stream\" "
            "sparkle:edSignature=\"l4c0bKlW7Hyf8CHrJ1Xbw1ZqZ3mN3rj2+"
            "3J2m6K2xWq5X0JbPj3sQ4QbL4mJmSx0jA6bqI3w2s9hQ6bVvYdZCg==\"/>\n"
            "</item>\n";
    }
    return xml + "</channel>\n</rss>\n";
}

void BM_PugixmlParseAlone(benchmark::State& state) {
    const std::string xml = appcast(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(
            document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_PugixmlParseAlone)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_AppcastParseAndChoice(benchmark::State& state) {
    const std::string xml = appcast(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto best = sys::SUAppcast::parse(xml).bestItem("1", "6.1.0");
        if (!best || best->versionString != "100000") std::abort();
        benchmark::DoNotOptimize(best);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
}
BENCHMARK(BM_AppcastParseAndChoice)->Arg(1000)->Unit(benchmark::kMillisecond);

// A feed of 16 MiB whose newest release carries 4 MiB of notes. Ordinary: releases as a
// publisher writes them, notes of headings, paragraphs, lists and references. Hostile: what
// once took minutes, 20000 namespace declarations in scope of every element and notes of
// "&" and empty scripts.
enum class FeedKind { ordinary = 0, hostile = 1 };

std::string notesOf(FeedKind kind, std::size_t size) {
    std::string notes;
    notes.reserve(size + 64);
    if (kind == FeedKind::ordinary) {
        while (notes.size() < size) {
            notes += "<h2>What&#8217;s new</h2><p>Exports are faster &amp; smaller; pictures keep their colours."
                     "</p><ul><li>Copy several images at once</li><li>Fixes &hellip;</li></ul>\n";
        }
    } else {
        notes.append(size / 2, '&');
        while (notes.size() < size) notes += "<script></script>";
    }
    return notes;
}

std::string feedWithNotes(FeedKind kind) {
    constexpr std::size_t feedSize = 16u << 20, notesSize = 4u << 20;
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rss version=\"2.0\"");
    if (kind == FeedKind::hostile) {
        for (int i = 0; i < 20000; ++i) xml += " xmlns:n" + std::to_string(i) + "=\"urn:n:" + std::to_string(i) + "\"";
    }
    xml += std::string(" xmlns:sparkle=\"") + sys::SUAppcast::sparkleNamespace + "\">\n<channel>\n<title>Lumeno</title>\n";
    xml += "<item><title>Lumeno 100000</title><sparkle:version>100000</sparkle:version><description><![CDATA[" +
           notesOf(kind, notesSize) +
           "]]></description><enclosure url=\"Lumeno-100000.tar.xz\" length=\"48123456\"/></item>\n";
    for (int i = 0; xml.size() < feedSize; ++i) {
        const std::string version = std::to_string(1000 + i);
        xml += "<item>\n<title>Lumeno " + version + "</title>\n<sparkle:version>" + version +
               "</sparkle:version>\n<sparkle:minimumSystemVersion>5.10</sparkle:minimumSystemVersion>\n"
               "<description><![CDATA[<ul><li>Fixes</li></ul>]]></description>\n"
               "<enclosure url=\"Lumeno-" + version + ".tar.xz\" length=\"48123456\" "
               "sparkle:edSignature=\"l4c0bKlW7Hyf8CHrJ1Xbw1ZqZ3mN3rj2+3J2m6K2xWq5X0JbPj3sQ4QbL4mJmSx0jA6bqI3w2s9hQ6bVvYdZCg==\"/>\n"
               "</item>\n";
    }
    return xml + "</channel>\n</rss>\n";
}

const std::string& feedWithNotesOf(FeedKind kind) {
    static const std::string ordinary = feedWithNotes(FeedKind::ordinary);
    static const std::string hostile = feedWithNotes(FeedKind::hostile);
    return kind == FeedKind::ordinary ? ordinary : hostile;
}

void BM_PugixmlParse16MiBFeed(benchmark::State& state) {
    const std::string& xml = feedWithNotesOf(static_cast<FeedKind>(state.range(0)));
    for (auto _ : state) {
        pugi::xml_document document;
        benchmark::DoNotOptimize(
            document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
    state.SetLabel(state.range(0) == 0 ? "ordinary" : "hostile");
}

void BM_UpdaterReads16MiBFeedAnd4MiBNotes(benchmark::State& state) {
    const std::string& xml = feedWithNotesOf(static_cast<FeedKind>(state.range(0)));
    const auto address = sys::URL::string("https://updates.example.org/Lumeno/appcast.xml");
    for (auto _ : state) {
        // The feed as the transfer hands it over: bytes of the updater's own. Making them is
        // no part of reading them.
        state.PauseTiming();
        sys::Data bytes = sys::Data::fromString(xml);
        state.ResumeTiming();
        auto best = sys::SUAppcast::parse(std::move(bytes), address, {"de-DE", "en"}).bestItem("1", "6.1.0");
        if (!best || best->versionString != "100000") std::abort();
        const std::string notes = sys::detail::plainTextOfHTML(best->itemDescription);
        if (notes.empty()) std::abort();
        benchmark::DoNotOptimize(notes);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
    state.SetLabel(state.range(0) == 0 ? "ordinary" : "hostile");
}

// Taking turns, so both see the same machine.
BENCHMARK(BM_PugixmlParse16MiBFeed)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_UpdaterReads16MiBFeedAnd4MiBNotes)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_PugixmlParse16MiBFeed)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);
BENCHMARK(BM_UpdaterReads16MiBFeedAnd4MiBNotes)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(1);

// A 50 MB archive signed with a new key, its bytes, signature and public key also written as
// files for the openssl command.
struct SignedArchive {
    std::string bytes;
    std::string signatureBase64, publicKeyBase64;
    fs::path folder, archive, signature, publicKey;

    SignedArchive() {
        corvale::bench::scratchHome("corvale-updater-bench");
        folder = std::getenv("XDG_DATA_HOME");
        bytes.resize(50 * 1000 * 1000);
        std::mt19937_64 random(42);
        for (std::size_t i = 0; i + 8 <= bytes.size(); i += 8) {
            const auto value = random();
            std::memcpy(bytes.data() + i, &value, 8);
        }
        EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        unsigned char raw[64];
        std::size_t length = sizeof raw;
        EVP_DigestSignInit(context, nullptr, nullptr, nullptr, key);
        EVP_DigestSign(context, raw, &length, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        signatureBase64 = sys::base64EncodedString(raw, length);
        unsigned char pub[32];
        std::size_t pubLength = sizeof pub;
        EVP_PKEY_get_raw_public_key(key, pub, &pubLength);
        publicKeyBase64 = sys::base64EncodedString(pub, pubLength);

        archive = folder / "Lumeno.tar.xz";
        signature = folder / "Lumeno.sig";
        publicKey = folder / "public.pem";
        std::ofstream(archive, std::ios::binary) << bytes;
        std::ofstream(signature, std::ios::binary)
            .write(reinterpret_cast<const char*>(raw), static_cast<std::streamsize>(length));
        FILE* pem = std::fopen(publicKey.c_str(), "w");
        PEM_write_PUBKEY(pem, key);
        std::fclose(pem);
        EVP_MD_CTX_free(context);
        EVP_PKEY_free(key);
    }
};

const SignedArchive& signedArchive() {
    static const SignedArchive archive;
    return archive;
}

void BM_VerifyEd25519_50MB(benchmark::State& state) {
    const auto& a = signedArchive();
    for (auto _ : state) {
        if (sys::SUSignatureVerifier::verify(a.bytes.data(), a.bytes.size(), a.signatureBase64, a.publicKeyBase64) !=
            sys::SUSignatureVerifier::Result::valid)
            std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.bytes.size()));
}
BENCHMARK(BM_VerifyEd25519_50MB)->Unit(benchmark::kMillisecond)->MinTime(2);

// The same check written straight on OpenSSL's EVP interface in this process, as one would
// without the updater: the key and signature decoded from their Base64 texts each time, as
// the updater does.
void BM_OpenSSLEVPVerify_50MB(benchmark::State& state) {
    const auto& a = signedArchive();
    for (auto _ : state) {
        const auto key = sys::base64Decoded(a.publicKeyBase64);
        const auto signature = sys::base64Decoded(a.signatureBase64);
        if (!key || !signature) std::abort();
        EVP_PKEY* publicKey = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key->bytes(), key->count());
        EVP_MD_CTX* context = EVP_MD_CTX_new();
        const bool valid = publicKey && context &&
                           EVP_DigestVerifyInit(context, nullptr, nullptr, nullptr, publicKey) == 1 &&
                           EVP_DigestVerify(context, signature->bytes(), signature->count(),
                                            reinterpret_cast<const unsigned char*>(a.bytes.data()), a.bytes.size()) == 1;
        EVP_MD_CTX_free(context);
        EVP_PKEY_free(publicKey);
        if (!valid) std::abort();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.bytes.size()));
}
BENCHMARK(BM_OpenSSLEVPVerify_50MB)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_OpenSSLPkeyutlVerify_50MB(benchmark::State& state) {
    const auto& a = signedArchive();
    const std::string in = a.archive.string(), sig = a.signature.string(), key = a.publicKey.string();
    const char* argv[] = {"openssl", "pkeyutl", "-verify", "-pubin", "-inkey", key.c_str(), "-rawin",
                          "-in", in.c_str(), "-sigfile", sig.c_str(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawnp(&child, "openssl", &actions, nullptr, const_cast<char**>(argv), environ) != 0) std::abort();
        int status = 0;
        ::waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::abort();
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * a.bytes.size()));
}
BENCHMARK(BM_OpenSSLPkeyutlVerify_50MB)->Unit(benchmark::kMillisecond)->MinTime(2)->UseRealTime();

}  // namespace
