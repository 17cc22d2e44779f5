// The updater's costs that grow with their input: reading an appcast and choosing its best
// item, against pugixml's parse of the same text alone; a 16 MiB feed whose newest release
// carries 4 MiB of notes, read, chosen from and its notes made into the alert's text (what a
// person waits for between the feed's last byte and the alert), taking turns with pugixml's parse of
// the same bytes, for an ordinary feed and a hostile one; and checking the Ed25519
// signature of a 50 MB archive, against `openssl pkeyutl -verify` on the same bytes (a whole
// process, as a publisher's script would run it).
#include <benchmark/benchmark.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <pugixml.hpp>
#include <fcntl.h>
#include <malloc.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

// What a person waits for between the feed's last byte and the alert: the feed read, its
// best item chosen and that item's notes made into text.
std::string updaterReads(sys::Data bytes) {
    static const auto address = sys::URL::string("https://updates.example.org/Lumeno/appcast.xml");
    auto best = sys::SUAppcast::parse(std::move(bytes), address, {"de-DE", "en"}).bestItem("1", "6.1.0");
    if (!best || best->versionString != "100000") std::abort();
    std::string notes = sys::detail::plainTextOfHTML(best->itemDescription);
    if (notes.empty()) std::abort();
    return notes;
}

double medianOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// How the heap stands when a side starts. Cold: the memory freed before was handed back to
// the system, so every page a side touches is a new one, as in a process that checks once.
// Warm: the memory stays with the process, and a side reuses pages another freed. The large
// buffers come from the heap in both (no mapping of their own), so that the state is the
// same for every side and does not drift with what glibc learnt from the frees before.
enum class Heap { cold = 0, warm = 1 };

// The updater against pugixml on the same bytes, in the same process, taking turns: each
// iteration runs all three sides, in an order that rotates, so that none always finds the
// heap or the caches the way another left them. Each side gets the bytes as its own buffer,
// made before its clock starts, and frees what it made before its clock stops. pugixml
// parses once as most callers would (load_buffer, which copies the bytes) and once in place
// (its fastest, in a buffer of its own, as the updater reads the transfer's). Medians, in ms.
void BM_UpdaterReads16MiBFeedAnd4MiBNotes(benchmark::State& state) {
    const std::string& xml = feedWithNotesOf(static_cast<FeedKind>(state.range(0)));
    const auto heap = static_cast<Heap>(state.range(1));
    ::mallopt(M_MMAP_THRESHOLD, 256 << 20);
    ::mallopt(M_TRIM_THRESHOLD, heap == Heap::cold ? 0 : 1 << 30);
    std::vector<double> updater, pugixmlCopying, pugixmlInPlace;
    auto timed = [&](std::vector<double>& into, auto&& work) {
        if (heap == Heap::cold) ::malloc_trim(0);
        const auto start = std::chrono::steady_clock::now();
        work();
        into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    };
    const std::function<void()> sides[] = {
        [&] {
            sys::Data bytes = sys::Data::fromString(xml);
            timed(updater, [&] { benchmark::DoNotOptimize(updaterReads(std::move(bytes))); });
        },
        [&] {
            timed(pugixmlCopying, [&] {
                pugi::xml_document document;
                if (!document.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_auto)) std::abort();
            });
        },
        [&] {
            std::vector<char> bytes(xml.begin(), xml.end());
            timed(pugixmlInPlace, [&] {
                pugi::xml_document document;
                if (!document.load_buffer_inplace(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto))
                    std::abort();
                std::vector<char>().swap(bytes);
            });
        },
    };
    std::size_t turn = 0;
    for (auto _ : state) {
        for (std::size_t i = 0; i < std::size(sides); ++i) sides[(turn + i) % std::size(sides)]();
        state.SetIterationTime(updater.back() / 1000);
        ++turn;
    }
    const double mine = medianOf(updater), copying = medianOf(pugixmlCopying), inPlace = medianOf(pugixmlInPlace);
    state.counters["updater_ms"] = mine;
    state.counters["pugixml_ms"] = copying;
    state.counters["pugixml_inplace_ms"] = inPlace;
    state.counters["ratio"] = mine / copying;
    state.counters["ratio_inplace"] = mine / inPlace;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
    state.SetLabel(std::string(state.range(0) == 0 ? "ordinary" : "hostile") + (heap == Heap::cold ? ", cold" : ", warm"));
    // glibc's own thresholds again for what runs next (without their adjustment to frees).
    ::mallopt(M_MMAP_THRESHOLD, 128 << 10);
    ::mallopt(M_TRIM_THRESHOLD, 128 << 10);
}
// The time column is the updater's (its own clock); the counters hold the three medians.
BENCHMARK(BM_UpdaterReads16MiBFeedAnd4MiBNotes)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->ArgNames({"hostile", "warm"})
    ->UseManualTime()
    ->Iterations(45)
    ->Unit(benchmark::kMillisecond);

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
