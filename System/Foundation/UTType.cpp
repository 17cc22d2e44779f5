/*
 * Keeps a fixed, in-memory table of declared uniform type identifiers and answers lookups by
 * identifier, filename extension or MIME type, as well as conformance queries and the type of a
 * file on disk. The table is built once and indexed once into three case-insensitive hash maps
 * whose values point into its rows. Every UTType holds just such a pointer, so equality is pointer
 * identity. Conformance walks the conformsTo identifiers breadth first through the same index.
 * typeOfFile weighs the file name's extension against the file's status and, for regular files, a
 * content sniff: a few image signatures are matched by hand, and everything else goes to a
 * libmagic handle that is created on the first sniff that needs it and is shared under a mutex.
 */
#include "System/Foundation/UTType.h"

#include "System/Base/Fatal.h"
#include "System/Foundation/BundledModule.h"

#include <fcntl.h>
#include <magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <string>
#include <unordered_map>

namespace sys {

// One declared type. UTType values carry only a pointer to a row, so rows must stay at a fixed
// address for the life of the process; the table below is built once and never changed.
struct UTType::Entry {
    // Stored as written. The index keys on its lowercased form, so lookups ignore case while
    // identifier() returns the table's own spelling.
    std::string identifier;
    // Identifiers, not pointers: they are resolved through the index at query time. A row may
    // therefore name a type declared further down (the usdz row names public.zip-archive), and a
    // name with no row is skipped by supertypes().
    std::vector<std::string> conformsTo;
    std::vector<std::string> extensions;  // preferred first
    std::vector<std::string> mimeTypes;   // preferred first
};

namespace {

// ASCII-only case folding: only A to Z change, by adding 32 ('A' is 65, 'a' is 97). Every other
// byte, including those of UTF-8 sequences, passes through unchanged, so the result does not
// depend on the C locale.
std::string lowercased(std::string_view text) {
    std::string out(text);
    // Taking the byte as unsigned char keeps values above 127 from being compared as negative
    // chars.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// The declared types. Where two rows claim an extension or MIME type, the earlier row owns
// it for lookups; the later one still lists it.
const std::vector<UTType::Entry>& table() {
    // Allocated on the first call and never deleted, so the rows, and the pointers that the index
    // and every UTType hold into them, stay valid even while other static objects are being
    // destroyed. The language makes the initialisation of this function-local static thread-safe.
    static const auto* rows = new std::vector<UTType::Entry>{
        {"public.item", {}, {}, {}},
        {"public.content", {"public.item"}, {}, {}},
        {"public.composite-content", {"public.content"}, {}, {}},
        {"public.disk-image", {"public.data", "public.archive"}, {"dmg", "iso", "img"},
         {"application/x-apple-diskimage", "application/x-iso9660-image"}},
        {"public.data", {"public.item"}, {}, {"application/octet-stream"}},
        {"public.directory", {"public.item"}, {}, {}},
        {"com.apple.resolvable", {"public.item"}, {}, {}},
        {"public.symlink", {"public.item", "com.apple.resolvable"}, {}, {"inode/symlink"}},
        {"public.executable", {"public.item"}, {}, {}},
        {"com.apple.mount-point", {"public.item", "com.apple.resolvable"}, {}, {}},
        {"com.apple.alias-file", {"public.data", "com.apple.resolvable"}, {}, {}},
        {"com.apple.bookmark", {"public.data"}, {}, {}},
        {"public.url", {"public.data"}, {}, {}},
        {"public.file-url", {"public.url"}, {}, {}},
        {"public.text", {"public.data", "public.content"}, {}, {}},
        {"public.plain-text", {"public.text"}, {"txt", "text"}, {"text/plain"}},
        {"public.utf8-plain-text", {"public.plain-text"}, {}, {"text/plain"}},
        {"public.utf16-external-plain-text", {"public.plain-text"}, {}, {}},
        {"public.utf16-plain-text", {"public.plain-text"}, {}, {}},
        {"public.delimited-values-text", {"public.text"}, {}, {}},
        {"public.comma-separated-values-text", {"public.delimited-values-text"}, {"csv"},
         {"text/csv", "text/comma-separated-values"}},
        {"public.tab-separated-values-text", {"public.delimited-values-text"}, {"tsv"},
         {"text/tab-separated-values"}},
        {"public.utf8-tab-separated-values-text", {"public.tab-separated-values-text"}, {}, {}},
        {"public.rtf", {"public.text"}, {"rtf"}, {"text/rtf", "application/rtf"}},
        {"public.html", {"public.text"}, {"html", "htm", "shtml"}, {"text/html"}},
        {"public.xml", {"public.text"}, {"xml"}, {"application/xml", "text/xml"}},
        {"public.yaml", {"public.text"}, {"yaml", "yml"},
         {"application/x-yaml", "application/yaml", "text/yaml"}},
        {"public.source-code", {"public.plain-text"}, {}, {}},
        {"public.assembly-source", {"public.source-code"}, {"s", "asm"}, {"text/x-asm"}},
        {"public.c-source", {"public.source-code"}, {"c"}, {"text/x-c", "text/x-csrc"}},
        {"public.objective-c-source", {"public.source-code"}, {"m"}, {"text/x-objcsrc"}},
        {"public.swift-source", {"public.source-code"}, {"swift"}, {"text/x-swift"}},
        {"public.c-plus-plus-source", {"public.source-code"}, {"cpp", "cc", "cxx", "cp", "c++"},
         {"text/x-c++", "text/x-c++src"}},
        {"public.objective-c-plus-plus-source", {"public.source-code"}, {"mm"},
         {"text/x-objc++src"}},
        {"public.c-header", {"public.source-code"}, {"h"}, {"text/x-chdr"}},
        {"public.c-plus-plus-header", {"public.source-code"}, {"hpp", "hh", "hxx", "h++"},
         {"text/x-c++hdr"}},

        {"public.script", {"public.source-code"}, {}, {}},
        {"com.apple.applescript.text", {"public.script"}, {"applescript"}, {}},
        {"com.apple.applescript.script", {"public.data"}, {"scpt"}, {}},
        {"com.apple.applescript.script-bundle", {"com.apple.package"}, {"scptd"}, {}},
        {"com.netscape.javascript-source", {"public.script"}, {"js", "mjs", "cjs"},
         {"text/javascript", "application/javascript", "application/x-javascript"}},
        {"public.shell-script", {"public.script"}, {"sh", "command", "bash", "zsh", "csh", "ksh"},
         {"application/x-sh", "text/x-shellscript"}},
        {"public.perl-script", {"public.shell-script"}, {"pl", "pm"},
         {"text/x-perl-script", "text/x-perl", "application/x-perl"}},
        {"public.python-script", {"public.shell-script"}, {"py"},
         {"text/x-python-script", "text/x-python", "text/x-script.python", "text/x-python3"}},
        {"public.ruby-script", {"public.shell-script"}, {"rb", "rbw"},
         {"text/x-ruby-script", "text/x-ruby", "application/x-ruby"}},
        {"public.php-script", {"public.shell-script"}, {"php", "php3", "php4", "phtml"},
         {"text/php", "text/x-php", "application/x-httpd-php"}},
        {"public.json", {"public.text"}, {"json"}, {"application/json", "text/json"}},
        {"com.apple.property-list", {"public.data"}, {"plist"}, {}},
        {"com.apple.xml-property-list", {"public.xml", "com.apple.property-list"}, {},
         {"application/x-plist"}},
        {"com.apple.binary-property-list", {"com.apple.property-list"}, {},
         {"application/x-bplist"}},
        {"com.adobe.pdf", {"public.data", "public.composite-content"}, {"pdf"},
         {"application/pdf"}},
        {"com.apple.rtfd", {"com.apple.package", "public.composite-content"}, {"rtfd"}, {}},
        {"com.apple.flat-rtfd", {"public.data", "public.composite-content"}, {}, {}},
        {"com.apple.webarchive", {"public.data", "public.composite-content"}, {"webarchive"},
         {"application/x-webarchive"}},
        {"public.image", {"public.data", "public.content"}, {}, {}},
        {"public.jpeg", {"public.image"}, {"jpeg", "jpg", "jpe"},
         {"image/jpeg", "image/jpg", "image/pjpeg"}},
        {"public.tiff", {"public.image"}, {"tiff", "tif"}, {"image/tiff"}},
        {"com.compuserve.gif", {"public.image"}, {"gif"}, {"image/gif"}},
        {"public.png", {"public.image"}, {"png"}, {"image/png"}},
        {"com.apple.icns", {"public.image"}, {"icns"}, {"image/x-icns"}},
        {"com.microsoft.bmp", {"public.image"}, {"bmp", "dib"},
         {"image/bmp", "image/x-bmp", "image/x-ms-bmp"}},
        {"com.microsoft.ico", {"public.image"}, {"ico"},
         {"image/vnd.microsoft.icon", "image/x-icon"}},
        {"public.camera-raw-image", {"public.image"},
         {"dng", "cr2", "cr3", "nef", "arw", "orf", "raf", "rw2"},
         {"image/x-adobe-dng", "image/x-canon-cr2", "image/x-canon-cr3", "image/x-nikon-nef",
          "image/x-sony-arw", "image/x-olympus-orf", "image/x-fuji-raf", "image/x-panasonic-rw2"}},
        {"public.svg-image", {"public.image"}, {"svg", "svgz"}, {"image/svg+xml"}},
        {"com.apple.live-photo", {"public.content"}, {}, {}},
        {"public.heif", {"public.image"}, {"heif", "heifs", "hif"},
         {"image/heif", "image/heif-sequence"}},
        {"public.heic", {"public.heif"}, {"heic", "heics"}, {"image/heic", "image/heic-sequence"}},
        {"org.webmproject.webp", {"public.image"}, {"webp"}, {"image/webp"}},
        {"public.3d-content", {"public.content"}, {}, {}},
        {"com.pixar.universal-scene-description", {"public.3d-content", "public.data"},
         {"usd", "usda", "usdc"}, {}},
        {"com.pixar.universal-scene-description-mobile",
         {"public.3d-content", "public.zip-archive"}, {"usdz"}, {"model/vnd.usdz+zip"}},
        {"com.apple.reality", {"public.data", "public.content"}, {"reality"}, {}},
        {"com.apple.scenekit.scene", {"public.3d-content", "public.data"}, {"scn"}, {}},
        {"com.apple.arobject", {"public.data", "public.content"}, {"arobject"}, {}},
        {"public.audiovisual-content", {"public.data", "public.content"}, {}, {}},

        {"public.movie", {"public.audiovisual-content"}, {}, {}},
        {"public.video", {"public.movie"}, {}, {}},
        {"public.audio", {"public.audiovisual-content"}, {}, {}},
        {"com.apple.quicktime-movie", {"public.movie"}, {"mov", "qt"}, {"video/quicktime"}},
        {"com.apple.quicktime-image", {"public.image"}, {"qtif", "qif"}, {"image/x-quicktime"}},
        {"public.mpeg", {"public.movie"}, {"mpg", "mpeg", "mpe", "m75", "m15"},
         {"video/mpeg", "video/mpg"}},
        {"public.mpeg-2-video", {"public.video"}, {"m2v"}, {"video/mpeg2"}},
        {"public.mpeg-2-transport-stream", {"public.movie"}, {"ts", "m2ts", "mts"},
         {"video/mp2t"}},
        {"public.mp3", {"public.audio"}, {"mp3"},
         {"audio/mpeg", "audio/mpeg3", "audio/mp3", "audio/x-mpeg-3"}},
        {"public.mpeg-4", {"public.movie"}, {"mp4", "mpeg4"}, {"video/mp4", "video/mp4v"}},
        {"public.mpeg-4-audio", {"public.mpeg-4", "public.audio"}, {"m4a"},
         {"audio/mp4", "audio/x-m4a", "audio/m4a"}},
        {"com.apple.protected-mpeg-4-audio", {"public.audio"}, {"m4p"}, {}},
        {"com.apple.protected-mpeg-4-video", {"public.movie"}, {}, {}},
        {"public.avi", {"public.movie"}, {"avi", "vfw"},
         {"video/avi", "video/msvideo", "video/x-msvideo"}},
        {"public.aiff-audio", {"public.audio"}, {"aiff", "aif"}, {"audio/aiff", "audio/x-aiff"}},
        {"com.microsoft.waveform-audio", {"public.audio"}, {"wav", "wave"},
         {"audio/vnd.wave", "audio/wav", "audio/wave", "audio/x-wav"}},
        {"public.midi-audio", {"public.audio"}, {"mid", "midi", "smf", "kar"},
         {"audio/midi", "audio/x-midi"}},
        {"public.playlist", {"public.content"}, {}, {}},
        {"public.m3u-playlist", {"public.text", "public.playlist"}, {"m3u", "m3u8"},
         {"audio/mpegurl", "audio/x-mpegurl", "application/vnd.apple.mpegurl",
          "application/x-mpegurl"}},
        {"public.folder", {"public.directory"}, {}, {"inode/directory"}},
        {"public.volume", {"public.folder"}, {}, {}},
        {"com.apple.package", {"public.directory"}, {}, {}},
        {"com.apple.bundle", {"public.directory"}, {"bundle"}, {}},
        {"com.apple.plugin", {"com.apple.bundle", "com.apple.package"}, {"plugin"}, {}},
        {"com.apple.metadata-importer", {"com.apple.plugin"}, {"mdimporter"}, {}},
        {"com.apple.quicklook-generator", {"com.apple.plugin"}, {"qlgenerator"}, {}},
        {"com.apple.xpc-service", {"com.apple.bundle", "com.apple.package"}, {"xpc"}, {}},
        {"com.apple.framework", {"com.apple.bundle"}, {"framework"}, {}},
        {"com.apple.application", {"public.executable"}, {}, {}},
        {"com.apple.application-bundle",
         {"com.apple.application", "com.apple.bundle", "com.apple.package"}, {"app"}, {}},
        {"com.apple.application-and-system-extension", {"com.apple.bundle", "com.apple.package"},
         {"appex"}, {}},
        {"public.unix-executable", {"public.data", "public.executable"}, {},
         {"application/x-executable", "application/x-pie-executable"}},
        {"com.microsoft.windows-executable", {"public.data", "public.executable"}, {"exe"},
         {"application/x-msdownload", "application/x-dosexec",
          "application/vnd.microsoft.portable-executable"}},
        {"com.apple.systempreference.prefpane", {"com.apple.bundle", "com.apple.package"},
         {"prefPane"}, {}},
        {"public.archive", {"public.data"}, {}, {}},
        {"org.gnu.gnu-zip-archive", {"public.archive"}, {"gz", "gzip"},
         {"application/x-gzip", "application/gzip"}},
        {"public.bzip2-archive", {"public.archive"}, {"bz2", "bzip2"},
         {"application/x-bzip2", "application/x-bzip"}},
        {"public.zip-archive", {"public.archive"}, {"zip"},
         {"application/zip", "application/x-zip-compressed"}},
        {"com.apple.archive", {"public.archive"}, {"aar"}, {}},
        {"public.spreadsheet", {"public.content"}, {}, {}},
        {"public.presentation", {"public.composite-content"}, {}, {}},
        {"public.database", {"public.item"}, {}, {}},
        {"public.message", {"public.item"}, {}, {}},
        {"public.contact", {"public.item"}, {}, {}},
        {"public.vcard", {"public.text", "public.contact"}, {"vcf", "vcard"},
         {"text/vcard", "text/x-vcard", "text/directory"}},
        {"public.to-do-item", {"public.item"}, {}, {}},
        {"public.calendar-event", {"public.item"}, {}, {}},
        {"public.email-message", {"public.message", "public.data"}, {"eml"}, {"message/rfc822"}},
        {"com.apple.internet-location", {"public.data"}, {"inetloc"}, {}},
        {"com.microsoft.internet-shortcut", {"public.data"}, {"url"}, {"application/x-mswinurl"}},
        {"public.font", {"public.data", "public.content"}, {"ttf", "otf", "ttc", "woff", "woff2"},
         {"font/ttf", "font/otf", "font/collection", "font/woff", "font/woff2", "font/sfnt",
          "application/x-font-ttf", "application/vnd.ms-opentype"}},
        {"public.bookmark", {"public.item"}, {}, {}},
        {"com.rsa.pkcs-12", {"public.data"}, {"p12", "pfx"}, {"application/x-pkcs12"}},
        {"public.x509-certificate", {"public.data"}, {"cer", "crt", "der"},
         {"application/pkix-cert", "application/x-x509-ca-cert"}},
        {"org.idpf.epub-container", {"public.zip-archive", "public.composite-content"}, {"epub"},
         {"application/epub+zip"}},
        {"public.log", {"public.text"}, {"log"}, {}},
    };
    return *rows;
}

// Three lookup maps keyed by lowercased strings, each value a pointer into table(). A key may be
// listed by several rows, but each map keeps one pointer per key.
struct Index {
    std::unordered_map<std::string, const UTType::Entry*> byIdentifier;
    std::unordered_map<std::string, const UTType::Entry*> byExtension;
    std::unordered_map<std::string, const UTType::Entry*> byMIMEType;
};

// Builds the index on first use, in table order. Because emplace leaves an existing key untouched,
// the first row to claim a key wins. For example, text/plain is listed by public.plain-text and
// later by public.utf8-plain-text, so typeWithMIMEType("text/plain") yields public.plain-text.
const Index& index() {
    static const auto* idx = [] {
        auto* built = new Index;
        for (const auto& entry : table()) {
            // A repeated identifier would make its later row unreachable through type() and the
            // constants, since only the first pointer is kept.
            built->byIdentifier.emplace(lowercased(entry.identifier), &entry);
            for (const auto& ext : entry.extensions) built->byExtension.emplace(lowercased(ext), &entry);
            for (const auto& mime : entry.mimeTypes) built->byMIMEType.emplace(lowercased(mime), &entry);
        }
        return built;
    }();
    return *idx;
}

// Lowercases the key before hashing, which is what makes every lookup case-insensitive: "PNG" and
// "png" both reach public.png.
const UTType::Entry* find(const std::unordered_map<std::string, const UTType::Entry*>& map,
                          std::string_view key) {
    auto it = map.find(lowercased(key));
    // Returns null, not an exception, on a miss. declared() turns that into a fatal error; the
    // other callers turn it into nullopt.
    return it == map.end() ? nullptr : it->second;
}

// Strips only spaces and tabs from both ends, so other whitespace such as CR or LF stays and makes
// the key miss. Returns a view into the caller's text, so it must not outlive that text.
std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Reads up to `size` bytes from the start of an open file; false on a read error.
bool readHead(int fd, std::string& head, std::size_t size) {
    // Appends to whatever head already holds. The count starts at the current length, so a second
    // call with a larger size continues from the file offset the first call left, growing the same
    // buffer instead of rereading it.
    std::size_t got = head.size();
    head.resize(size);
    while (got < head.size()) {
        // read may return fewer bytes than asked, so the loop keeps going until the buffer is full
        // or the file ends.
        ssize_t n = ::read(fd, head.data() + got, head.size() - got);
        // A read interrupted by a signal before any data arrives is retried instead of being
        // reported as a failure.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        // End of file: a file shorter than size leaves head holding only the bytes that exist.
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    // Shrinks the buffer back to what was actually read, so head.size() tells the caller whether
    // the file ended early. An empty file yields an empty head and true.
    head.resize(got);
    return true;
}

// The images a quick action is mostly handed, told by their signatures alone: libmagic names
// these the same way, and loading its database costs more than the rest of a small file's road.
std::optional<std::string> knownImageType(std::string_view head) {
    // Each test compares a fixed byte prefix. starts_with simply returns false on a head shorter
    // than the prefix.
    if (head.starts_with("\x89PNG\r\n\x1a\n")) return "image/png";
    if (head.starts_with("\xff\xd8\xff")) return "image/jpeg";
    if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return "image/gif";
    // The length check keeps substr(8, 4) from throwing on a head shorter than 8 bytes and ensures
    // all four compared bytes exist.
    if (head.size() >= 12 && head.starts_with("RIFF") && head.substr(8, 4) == "WEBP") return "image/webp";
    return std::nullopt;
}

// libmagic and the compression libraries it links are opened when a file is first sniffed,
// not when a program starts: the images a quick action is handed never need it.
#define CORVALE_MAGIC_FUNCTIONS(F) F(magic_open) F(magic_load) F(magic_close) F(magic_buffer)

// One libmagic handle for the whole process. The functions in the CORVALE_MAGIC_FUNCTIONS list
// become members that are called through this object, as in magic->magic_buffer.
struct Magic {
    CORVALE_MAGIC_FUNCTIONS(CORVALE_LIBRARY_FUNCTION)
    SystemLibrary library{CORVALE_MAGIC_SONAME};
    // Stays null whenever setup fails. shared() treats that as the one signal that sniffing is
    // unavailable.
    magic_t cookie = nullptr;

    Magic() {
        // Binds each listed function before the load check. When the library did not load, the
        // constructor returns with the cookie still null and calls none of the functions.
        CORVALE_MAGIC_FUNCTIONS(CORVALE_BIND_LIBRARY_FUNCTION)
        if (!library.isLoaded()) return;
        // MAGIC_MIME_TYPE makes libmagic answer with a bare MIME type, without a charset
        // parameter, which is the form typeWithMIMEType looks up.
        cookie = magic_open(MAGIC_MIME_TYPE);
        // A null database path loads libmagic's default database. A handle whose database failed
        // to load is closed and dropped, so a half-initialised handle is never used.
        if (cookie != nullptr && magic_load(cookie, nullptr) != 0) {
            magic_close(cookie);
            cookie = nullptr;
        }
    }

    // Null when libmagic or its database cannot be used.
    static const Magic* shared() {
        // Constructed once, on the first call, with thread-safe static initialisation. A failure
        // is not retried, so later calls keep returning null for the life of the process.
        static const Magic magic;
        return magic.cookie ? &magic : nullptr;
    }
};

// The content's MIME type as libmagic reads it from the first bytes of an open file.
// libmagic handles are not thread-safe, so one handle serves the process under a lock.
std::optional<std::string> sniffMIMEType(int fd) {
    // Every signature we care about sits near the start; a bounded read keeps big files cheap.
    constexpr std::size_t kSignatureBytes = 16;
    // 256 KiB (262144 bytes) is the most handed to libmagic, so a larger file is judged by its
    // first 256 KiB only.
    constexpr std::size_t kSniffBytes = 256 * 1024;
    std::string head;
    // The first read takes only 16 bytes, enough for the hand-matched image signatures. The common
    // image case therefore costs one small read and never reaches libmagic.
    if (!readHead(fd, head, kSignatureBytes)) return std::nullopt;
    if (auto known = knownImageType(head)) return known;
    // A head shorter than 16 bytes means the file already ended, so the second read is skipped;
    // otherwise the same buffer grows toward 256 KiB from the current offset. Example: a 10-byte
    // file goes to libmagic with 10 bytes, while a 1 MB file gets a 16-byte and then a 262128-byte
    // read request.
    if (head.size() == kSignatureBytes && !readHead(fd, head, kSniffBytes)) return std::nullopt;

    static std::mutex lock;
    // Created on the first sniff that gets this far. A read failure or a signature hit returns
    // earlier, so those paths never create the handle.
    static const Magic* magic = Magic::shared();
    // Held across magic_buffer and the copy below. The returned string belongs to the handle and
    // is overwritten by its next call, so no other thread may make that call before the copy is
    // made.
    std::lock_guard guard(lock);
    if (magic == nullptr) return std::nullopt;
    // The whole head is passed, and that includes an empty head from an empty file. Whatever
    // libmagic answers is then subject to the slash check.
    const char* mime = magic->magic_buffer(magic->cookie, head.data(), head.size());
    // Answers without a slash are not MIME types, so they count as unknown and let the caller fall
    // back to the extension.
    if (mime == nullptr || std::string_view(mime).find('/') == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(mime);
}

// For a MIME type the table does not declare, the broad kind its top-level name promises.
std::optional<UTType> familyOf(std::string_view mime) {
    // Only the top-level name is checked, so any image, video, audio, font or text subtype the
    // table lacks still gets a broad type. Text maps to public.plain-text, not public.text. Other
    // families, application among them, have no fallback and yield nullopt.
    if (mime.starts_with("image/")) return UTType::image();
    if (mime.starts_with("video/")) return UTType::movie();
    if (mime.starts_with("audio/")) return UTType::audio();
    if (mime.starts_with("font/")) return UTType::font();
    if (mime.starts_with("text/")) return UTType::plainText();
    return std::nullopt;
}

}  // namespace

// Backs every named constant. A miss aborts through fatal instead of returning an empty value,
// because the constants return UTType, not optional.
UTType UTType::declared(std::string_view identifier) {
    const Entry* entry = find(index().byIdentifier, identifier);
    // The constants name rows of the table above; a miss is a typo in this file.
    if (entry == nullptr) fatal("UTType constant without a declared type: " + std::string(identifier));
    return UTType(entry);
}

// Case-insensitive lookup; unlike declared(), an unknown identifier is an ordinary nullopt.
std::optional<UTType> UTType::type(std::string_view identifier) {
    const Entry* entry = find(index().byIdentifier, identifier);
    if (entry == nullptr) return std::nullopt;
    return UTType(entry);
}

std::optional<UTType> UTType::typeWithFilenameExtension(std::string_view ext) {
    // At most one leading dot is removed, so ".JPG" becomes "JPG", which the case-insensitive
    // lookup maps to public.jpeg. "..jpg" keeps a dot and misses.
    if (ext.starts_with('.')) ext.remove_prefix(1);
    // An empty extension, or a lone dot, is rejected before any lookup.
    if (ext.empty()) return std::nullopt;
    const Entry* entry = find(index().byExtension, ext);
    if (entry == nullptr) return std::nullopt;
    return UTType(entry);
}

std::optional<UTType> UTType::typeWithMIMEType(std::string_view mime) {
    // Cuts at the first semicolon (npos keeps the whole string) and trims what is left. Example:
    // "Text/CSV ; header=present" becomes "Text/CSV", which lowercases to text/csv and finds
    // public.comma-separated-values-text.
    mime = trimmed(mime.substr(0, mime.find(';')));
    // Blank input, or input that is only parameters such as "; charset=utf-8", yields nullopt.
    if (mime.empty()) return std::nullopt;
    const Entry* entry = find(index().byMIMEType, mime);
    if (entry == nullptr) return std::nullopt;
    return UTType(entry);
}

// Decides from three witnesses in order: whether the path can be opened, what the file's status
// says it is, and, for regular files, the sniffed content weighed against the extension. Every
// path returns a type, with public.data as the floor when nothing else is known.
UTType UTType::typeOfFile(const URL& url) {
    // Computed up front because nearly every exit falls back to it. The extension is looked up
    // even when the path turns out to be a directory or a device.
    const std::optional<UTType> byExtension = typeWithFilenameExtension(url.pathExtension());
    const std::string path = url.path();

    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat info {};
    // Opening fails for a missing file and also for one without read permission. stat can still
    // succeed in the second case, which is how an unreadable directory is still reported as a
    // directory.
    if (fd < 0) {
        // Missing or unreadable: all we know is the name, unless it is a folder.
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            // A directory keeps its extension's type only when that type is itself a directory
            // kind. "Foo.app" gives the application bundle type, through com.apple.bundle to
            // public.directory, while a folder named "photos.jpg" gives public.folder.
            return byExtension && byExtension->conforms(directory()) ? *byExtension : folder();
        }
        // Missing file: the name alone decides, and a name the table lacks gives public.data.
        return byExtension.value_or(data());
    }
    // Closes the descriptor on every return below, including the early ones after fstat.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    // fstat on the open descriptor describes the very file that will be read, so the checks below
    // and the reads agree even if the path is replaced in the meantime.
    if (::fstat(fd, &info) != 0) return byExtension.value_or(data());
    // Same rule as for the directory that could not be opened, applied to one that could.
    if (S_ISDIR(info.st_mode)) {
        return byExtension && byExtension->conforms(directory()) ? *byExtension : folder();
    }
    // Devices, sockets and pipes are items, never readable content.
    if (!S_ISREG(info.st_mode)) return item();

    // Only regular files reach the sniffer, so the bounded reads never touch a pipe or a device.
    const std::optional<std::string> mime = sniffMIMEType(fd);
    // A read error or an unusable libmagic leaves only the name to go on.
    if (!mime) return byExtension.value_or(data());
    // The table is tried first, and familyOf is consulted only for a MIME type no row declares.
    // Example: video/x-unknown misses the table and becomes public.movie.
    std::optional<UTType> sniffed = typeWithMIMEType(*mime);
    if (!sniffed) sniffed = familyOf(*mime);
    // Unknown bytes or an empty file: the name is the better witness.
    if (!sniffed || *sniffed == data()) return byExtension.value_or(data());
    // Example: photo.heic sniffed as image/heif keeps public.heic, because it conforms to
    // public.heif. A .csv file sniffed as text/plain keeps the comma-separated type, because both
    // types conform to public.text. notes.png sniffed as text/plain meets neither rule and returns
    // public.plain-text.
    if (byExtension) {
        // The name may be more precise than the bytes (HEIC inside HEIF, C++ as C).
        if (byExtension->conforms(*sniffed)) return *byExtension;
        // Telling kinds of text apart from content is guesswork; trust the name there.
        if (sniffed->conforms(text()) && byExtension->conforms(text())) return *byExtension;
    }
    // Otherwise the bytes win: a text file named .png is not an image.
    return *sniffed;
}

// Returns the table's spelling, not the spelling a caller passed to type().
const std::string& UTType::identifier() const { return entry_->identifier; }

// Extensions and MIME types are listed preferred first, so these return the first entry.
// public.jpeg gives jpeg and image/jpeg; abstract types such as public.item have none and give
// nullopt.
std::optional<std::string> UTType::preferredFilenameExtension() const {
    if (entry_->extensions.empty()) return std::nullopt;
    return entry_->extensions.front();
}

std::optional<std::string> UTType::preferredMIMEType() const {
    if (entry_->mimeTypes.empty()) return std::nullopt;
    return entry_->mimeTypes.front();
}

// These are references into the table row, and they stay valid for the life of the process because
// the table is never freed.
const std::vector<std::string>& UTType::filenameExtensions() const { return entry_->extensions; }
const std::vector<std::string>& UTType::mimeTypes() const { return entry_->mimeTypes; }
// Only the direct identifiers, unresolved. supertypes() gives the full transitive closure as
// types.
const std::vector<std::string>& UTType::declaredSupertypes() const { return entry_->conformsTo; }

// Example: public.plain-text yields public.text, then public.data and public.content (both
// declared by public.text), then public.item once, even though both data and content list it.
std::vector<UTType> UTType::supertypes() const {
    // Breadth first, so nearer supertypes come first; each appears once.
    std::vector<UTType> out;
    // queue doubles as the visited set and holds the type itself at index 0, so the type is never
    // emitted even if a cycle leads back to it. The loop grows the vector while walking it, so it
    // goes by position, because push_back may invalidate iterators.
    std::vector<const Entry*> queue{entry_};
    for (std::size_t i = 0; i < queue.size(); ++i) {
        for (const auto& id : queue[i]->conformsTo) {
            // Each identifier is resolved at this step through the index, one lowercased hash
            // lookup per name.
            const Entry* parent = find(index().byIdentifier, id);
            // Names with no row are skipped silently. A repeat is found by a linear scan of the
            // queue, so the cost grows with the square of the number of ancestors.
            if (parent == nullptr || parent == entry_ ||
                std::find(queue.begin(), queue.end(), parent) != queue.end()) {
                continue;
            }
            queue.push_back(parent);
            out.push_back(UTType(parent));
        }
    }
    return out;
}

// Checks equality first; otherwise the full supertype list is rebuilt on every call and scanned in
// order. Example: public.heic conforms to public.image through public.heif.
bool UTType::conforms(const UTType& other) const {
    if (*this == other) return true;
    for (const auto& parent : supertypes()) {
        if (parent == other) return true;
    }
    return false;
}

// Each constant is a function, not a stored value. Every call repeats the case-insensitive
// identifier lookup, and an identifier with no row aborts at its first call, not at build time.
#define CORVALE_UTTYPE(name, identifier) \
    UTType UTType::name() { return declared(identifier); }

// The identifiers below must match table rows up to case, and each function name must match a
// declaration in UTType.h.
CORVALE_UTTYPE(item, "public.item")
CORVALE_UTTYPE(content, "public.content")
CORVALE_UTTYPE(compositeContent, "public.composite-content")
CORVALE_UTTYPE(diskImage, "public.disk-image")
CORVALE_UTTYPE(data, "public.data")
CORVALE_UTTYPE(directory, "public.directory")
CORVALE_UTTYPE(resolvable, "com.apple.resolvable")
CORVALE_UTTYPE(symbolicLink, "public.symlink")
CORVALE_UTTYPE(executable, "public.executable")
CORVALE_UTTYPE(mountPoint, "com.apple.mount-point")
CORVALE_UTTYPE(aliasFile, "com.apple.alias-file")
CORVALE_UTTYPE(urlBookmarkData, "com.apple.bookmark")
CORVALE_UTTYPE(url, "public.url")
CORVALE_UTTYPE(fileURL, "public.file-url")
CORVALE_UTTYPE(text, "public.text")
CORVALE_UTTYPE(plainText, "public.plain-text")
CORVALE_UTTYPE(utf8PlainText, "public.utf8-plain-text")
CORVALE_UTTYPE(utf16ExternalPlainText, "public.utf16-external-plain-text")
CORVALE_UTTYPE(utf16PlainText, "public.utf16-plain-text")
CORVALE_UTTYPE(delimitedText, "public.delimited-values-text")
CORVALE_UTTYPE(commaSeparatedText, "public.comma-separated-values-text")
CORVALE_UTTYPE(tabSeparatedText, "public.tab-separated-values-text")
CORVALE_UTTYPE(utf8TabSeparatedText, "public.utf8-tab-separated-values-text")
CORVALE_UTTYPE(rtf, "public.rtf")
CORVALE_UTTYPE(html, "public.html")
CORVALE_UTTYPE(xml, "public.xml")
CORVALE_UTTYPE(yaml, "public.yaml")
CORVALE_UTTYPE(sourceCode, "public.source-code")
CORVALE_UTTYPE(assemblyLanguageSource, "public.assembly-source")
CORVALE_UTTYPE(cSource, "public.c-source")
CORVALE_UTTYPE(objectiveCSource, "public.objective-c-source")
CORVALE_UTTYPE(swiftSource, "public.swift-source")
CORVALE_UTTYPE(cPlusPlusSource, "public.c-plus-plus-source")
CORVALE_UTTYPE(objectiveCPlusPlusSource, "public.objective-c-plus-plus-source")
CORVALE_UTTYPE(cHeader, "public.c-header")
CORVALE_UTTYPE(cPlusPlusHeader, "public.c-plus-plus-header")

CORVALE_UTTYPE(script, "public.script")
CORVALE_UTTYPE(appleScript, "com.apple.applescript.text")
CORVALE_UTTYPE(osaScript, "com.apple.applescript.script")
CORVALE_UTTYPE(osaScriptBundle, "com.apple.applescript.script-bundle")
CORVALE_UTTYPE(javaScript, "com.netscape.javascript-source")
CORVALE_UTTYPE(shellScript, "public.shell-script")
CORVALE_UTTYPE(perlScript, "public.perl-script")
CORVALE_UTTYPE(pythonScript, "public.python-script")
CORVALE_UTTYPE(rubyScript, "public.ruby-script")
CORVALE_UTTYPE(phpScript, "public.php-script")
CORVALE_UTTYPE(json, "public.json")
CORVALE_UTTYPE(propertyList, "com.apple.property-list")
CORVALE_UTTYPE(xmlPropertyList, "com.apple.xml-property-list")
CORVALE_UTTYPE(binaryPropertyList, "com.apple.binary-property-list")
CORVALE_UTTYPE(pdf, "com.adobe.pdf")
CORVALE_UTTYPE(rtfd, "com.apple.rtfd")
CORVALE_UTTYPE(flatRTFD, "com.apple.flat-rtfd")
CORVALE_UTTYPE(webArchive, "com.apple.webarchive")
CORVALE_UTTYPE(image, "public.image")
CORVALE_UTTYPE(jpeg, "public.jpeg")
CORVALE_UTTYPE(tiff, "public.tiff")
CORVALE_UTTYPE(gif, "com.compuserve.gif")
CORVALE_UTTYPE(png, "public.png")
CORVALE_UTTYPE(icns, "com.apple.icns")
CORVALE_UTTYPE(bmp, "com.microsoft.bmp")
CORVALE_UTTYPE(ico, "com.microsoft.ico")
CORVALE_UTTYPE(rawImage, "public.camera-raw-image")
CORVALE_UTTYPE(svg, "public.svg-image")
CORVALE_UTTYPE(livePhoto, "com.apple.live-photo")
CORVALE_UTTYPE(heif, "public.heif")
CORVALE_UTTYPE(heic, "public.heic")
CORVALE_UTTYPE(webP, "org.webmproject.webp")
CORVALE_UTTYPE(threeDContent, "public.3d-content")
CORVALE_UTTYPE(usd, "com.pixar.universal-scene-description")
CORVALE_UTTYPE(usdz, "com.pixar.universal-scene-description-mobile")
CORVALE_UTTYPE(realityFile, "com.apple.reality")
CORVALE_UTTYPE(sceneKitScene, "com.apple.scenekit.scene")
CORVALE_UTTYPE(arReferenceObject, "com.apple.arobject")
CORVALE_UTTYPE(audiovisualContent, "public.audiovisual-content")

CORVALE_UTTYPE(movie, "public.movie")
CORVALE_UTTYPE(video, "public.video")
CORVALE_UTTYPE(audio, "public.audio")
CORVALE_UTTYPE(quickTimeMovie, "com.apple.quicktime-movie")
CORVALE_UTTYPE(mpeg, "public.mpeg")
CORVALE_UTTYPE(mpeg2Video, "public.mpeg-2-video")
CORVALE_UTTYPE(mpeg2TransportStream, "public.mpeg-2-transport-stream")
CORVALE_UTTYPE(mp3, "public.mp3")
CORVALE_UTTYPE(mpeg4Movie, "public.mpeg-4")
CORVALE_UTTYPE(mpeg4Audio, "public.mpeg-4-audio")
CORVALE_UTTYPE(appleProtectedMPEG4Audio, "com.apple.protected-mpeg-4-audio")
CORVALE_UTTYPE(appleProtectedMPEG4Video, "com.apple.protected-mpeg-4-video")
CORVALE_UTTYPE(avi, "public.avi")
CORVALE_UTTYPE(aiff, "public.aiff-audio")
CORVALE_UTTYPE(wav, "com.microsoft.waveform-audio")
CORVALE_UTTYPE(midi, "public.midi-audio")
CORVALE_UTTYPE(playlist, "public.playlist")
CORVALE_UTTYPE(m3uPlaylist, "public.m3u-playlist")
CORVALE_UTTYPE(folder, "public.folder")
CORVALE_UTTYPE(volume, "public.volume")
CORVALE_UTTYPE(package, "com.apple.package")
CORVALE_UTTYPE(bundle, "com.apple.bundle")
CORVALE_UTTYPE(pluginBundle, "com.apple.plugin")
CORVALE_UTTYPE(spotlightImporter, "com.apple.metadata-importer")
CORVALE_UTTYPE(quickLookGenerator, "com.apple.quicklook-generator")
CORVALE_UTTYPE(xpcService, "com.apple.xpc-service")
CORVALE_UTTYPE(framework, "com.apple.framework")
CORVALE_UTTYPE(application, "com.apple.application")
CORVALE_UTTYPE(applicationBundle, "com.apple.application-bundle")
CORVALE_UTTYPE(applicationExtension, "com.apple.application-and-system-extension")
CORVALE_UTTYPE(unixExecutable, "public.unix-executable")
CORVALE_UTTYPE(exe, "com.microsoft.windows-executable")
CORVALE_UTTYPE(systemPreferencesPane, "com.apple.systempreference.prefpane")
CORVALE_UTTYPE(archive, "public.archive")
CORVALE_UTTYPE(gzip, "org.gnu.gnu-zip-archive")
CORVALE_UTTYPE(bz2, "public.bzip2-archive")
CORVALE_UTTYPE(zip, "public.zip-archive")
CORVALE_UTTYPE(appleArchive, "com.apple.archive")
CORVALE_UTTYPE(spreadsheet, "public.spreadsheet")
CORVALE_UTTYPE(presentation, "public.presentation")
CORVALE_UTTYPE(database, "public.database")
CORVALE_UTTYPE(message, "public.message")
CORVALE_UTTYPE(contact, "public.contact")
CORVALE_UTTYPE(vCard, "public.vcard")
CORVALE_UTTYPE(toDoItem, "public.to-do-item")
CORVALE_UTTYPE(calendarEvent, "public.calendar-event")
CORVALE_UTTYPE(emailMessage, "public.email-message")
CORVALE_UTTYPE(internetLocation, "com.apple.internet-location")
CORVALE_UTTYPE(internetShortcut, "com.microsoft.internet-shortcut")
CORVALE_UTTYPE(font, "public.font")
CORVALE_UTTYPE(bookmark, "public.bookmark")
CORVALE_UTTYPE(pkcs12, "com.rsa.pkcs-12")
CORVALE_UTTYPE(x509Certificate, "public.x509-certificate")
CORVALE_UTTYPE(epub, "org.idpf.epub-container")
CORVALE_UTTYPE(log, "public.log")

#undef CORVALE_UTTYPE

}  // namespace sys
