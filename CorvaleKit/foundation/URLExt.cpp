/*
 * Answers questions about file URLs through the file manager, the image source and the media asset
 * services, and reshapes paths without touching disk. Most calls catch sys::Error and turn it into
 * a neutral value, a few first printing one line on standard output. A process-wide map under one
 * mutex keeps an image width and height per URL text for the width and height accessors. Media
 * length comes either blocking or through an asynchronous load that reports on the main queue.
 */
#include "CorvaleKit/foundation/URLExt.h"

#include "CorvaleKit/foundation/CorvaleApp.h"
#include "CorvaleKit/foundation/ErrorExt.h"
#include "System/Dispatch/DispatchQueue.h"
#include "System/Foundation/ByteCountFormatter.h"
#include "System/Foundation/Data.h"
#include "System/Foundation/Error.h"
#include "System/Foundation/StringEncoding.h"
#include "System/Graphics/ImageSource.h"
#include "System/Services/AVURLAsset.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iostream>
#include <limits>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace corvale {

namespace {

// Each byte is cast to unsigned char first, since std::tolower must not be given a negative char;
// non-ASCII bytes are left as they are.
std::string asciiLowercased(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// std::endl also flushes, so each line shows at once.
void printLine(const std::string& line) { std::cout << line << std::endl; }

// Width in first and height in second, keyed by the URL's absolute text; one mutex guards every
// read and write.
struct ImageSizeSlots {
    std::mutex mutex;
    std::unordered_map<std::string, std::pair<double, double>> sizes;
};

// A function-local static, built once on first use; the language makes that first construction
// thread-safe.
ImageSizeSlots& imageSizeSlots() {
    static ImageSizeSlots slots;
    return slots;
}

// The member pointer picks width or height. An unknown URL answers 0.0 without adding an entry.
double readSlot(const sys::URL& url, double std::pair<double, double>::*slot) {
    auto& slots = imageSizeSlots();
    std::lock_guard lock(slots.mutex);
    auto it = slots.sizes.find(url.absoluteString());
    return it == slots.sizes.end() ? 0.0 : it->second.*slot;
}

void writeSlot(const sys::URL& url, double std::pair<double, double>::*slot, double value) {
    auto& slots = imageSizeSlots();
    std::lock_guard lock(slots.mutex);
    // operator[] creates a (0, 0) pair on first use, so setting only the width leaves the height
    // reading 0.
    slots.sizes[url.absoluteString()].*slot = value;
}

double secondsOrFailure(sys::CMTime time) {
    double seconds = sys::CMTimeGetSeconds(time);
    // An invalid or indefinite time gives NaN or infinity, which becomes the -1.0 failure value.
    return std::isfinite(seconds) ? seconds : -1.0;
}

}  // namespace

std::optional<sys::FileAttributes> attributes(const sys::URL& url) {
    try {
        return sys::FileManager::defaultManager().attributesOfItem(url.path());
    } catch (const sys::Error& error) {
        printLine("FileAttribute error: " + errorObjectDescription(error));
        return std::nullopt;
    }
}

std::int64_t fileSize(const sys::URL& url) {
    auto attrs = attributes(url);
    // The size attribute is unsigned 64-bit; above the signed maximum the cast would turn
    // negative, so such sizes answer 0, like a missing file.
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!attrs || attrs->size > largest) return 0;
    return static_cast<std::int64_t>(attrs->size);
}

std::string fileSizeString(const sys::URL& url) {
    using Formatter = sys::ByteCountFormatter;
    return Formatter::string(fileSize(url), Formatter::CountStyle::file);
}

std::optional<sys::Date> creationDate(const sys::URL& url) {
    auto attrs = attributes(url);
    if (!attrs) return std::nullopt;
    return attrs->creationDate;
}

bool isFileExist(const sys::URL& url) {
    return sys::FileManager::defaultManager().fileExists(url.path());
}

bool isDirectory(const sys::URL& url) {
    bool folder = false;
    // `folder` only means something when the item exists, hence the &&.
    return sys::FileManager::defaultManager().fileExists(url.path(), &folder) && folder;
}

bool isDirectoryV2(const sys::URL& url) {
    try {
        return sys::FileManager::defaultManager().attributesOfItem(url.path()).type ==
               sys::FileType::directory;
    } catch (const sys::Error&) {
        return false;
    }
}

bool isDirectoryEmpty(const sys::URL& url) {
    if (!isDirectory(url)) return false;
    try {
        auto entries = sys::FileManager::defaultManager().contentsOfDirectoryAtPath(url.path());
        // all_of over no entries is true, so a truly empty folder counts as empty, and so does one
        // holding only ".DS_Store".
        return std::all_of(entries.begin(), entries.end(),
                           [](const std::string& name) { return name == ".DS_Store"; });
    } catch (const sys::Error& error) {
        printLine(error.localizedDescription());
        return false;
    }
}

int filesCount(const sys::URL& url) {
    try {
        return static_cast<int>(
            sys::FileManager::defaultManager().contentsOfDirectoryAtPath(url.path()).size());
    } catch (const sys::Error& error) {
        printLine(error.localizedDescription());
        return 0;
    }
}

// Lists URLs rather than names so pathExtension can be asked; the comparison is exact, so "JPG"
// does not match "jpg".
int filesCount(const sys::URL& url, std::string_view pathExtension) {
    try {
        auto entries = sys::FileManager::defaultManager().contentsOfDirectory(url);
        auto matches = [&](const sys::URL& e) { return e.pathExtension() == pathExtension; };
        return static_cast<int>(std::count_if(entries.begin(), entries.end(), matches));
    } catch (const sys::Error& error) {
        printLine(error.localizedDescription());
        return 0;
    }
}

std::optional<std::string> getContentText(const sys::URL& url) {
    try {
        return sys::stringWithContentsOfURL(url);
    } catch (const sys::Error&) {
        return std::nullopt;
    }
}

void writeText(const sys::URL& url, std::string_view text) {
    sys::Data::fromString(text).write(url, sys::Data::WritingOptions::none);
}

bool testCreate(const sys::URL& url) {
    const auto& files = sys::FileManager::defaultManager();
    const std::string path = url.path();
    bool folder = false;
    // Creating over an existing file would empty it: a probe must not cost the user a file.
    if (files.fileExists(path, &folder)) return !folder && files.isWritableFile(path);
    // An empty file is left behind when this succeeds.
    return files.createFile(path, sys::Data());
}

std::string fileName(const sys::URL& url) { return url.lastPathComponent(); }

std::string fileNameNoExt(const sys::URL& url) {
    std::string name = url.lastPathComponent();
    auto extension = url.pathExtension();
    // Cuts the extension and the point before it: "photo.tar.gz" has extension "gz" and gives
    // "photo.tar".
    if (!extension.empty()) name.erase(name.size() - extension.size() - 1);
    return name;
}

std::string friendlyFolderPath(const sys::URL& url) {
    std::string text = url.path();
    if (url.scheme() == "file") {
        for (auto at = text.find("file://"); at != std::string::npos; at = text.find("file://"))
            text.erase(at, 7);
    }
    // The users' folder of the original system, and of this one.
    for (std::string_view root : {"/Users/", "/home/"}) {
        // Prefix test: rfind from position 0 can only match at 0.
        if (text.rfind(root, 0) != 0) continue;
        std::vector<std::string> pieces;
        std::size_t start = 0;
        // Splits on '/' keeping only non-empty pieces: "/Users/ann/Documents/x" gives Users, ann,
        // Documents, x, which gives "~/Documents/x".
        while (start <= text.size()) {
            auto end = text.find('/', start);
            if (end == std::string::npos) end = text.size();
            if (end > start) pieces.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        // The home folder itself ("/Users/ann", with or without a final slash) has fewer than
        // three pieces and stays as it is.
        if (pieces.size() < 3) return text;
        std::string result = "~";
        for (std::size_t i = 2; i < pieces.size(); ++i) result += "/" + pieces[i];
        return result;
    }
    return text;
}

sys::ImageFormat imageFileType(const sys::URL& url) {
    // Compared in lower case, so "JPG" and "Jpeg" both give jpeg; an extension not listed, such as
    // "webp", falls to png.
    const std::string extension = asciiLowercased(url.pathExtension());
    if (extension == "jpeg" || extension == "jpg") return sys::ImageFormat::jpeg;
    if (extension == "bmp") return sys::ImageFormat::bmp;
    if (extension == "tiff") return sys::ImageFormat::tiff;
    if (extension == "gif") return sys::ImageFormat::gif;
    return sys::ImageFormat::png;
}

bool isAvif(const sys::URL& url) { return asciiLowercased(url.pathExtension()) == "avif"; }

sys::URL renameByAddUUID(const sys::URL& url, std::string_view uid) {
    // The base text is already percent-encoded by the URL, so only the new pieces can make the
    // plain text unparsable.
    const std::string base = url.deletingPathExtension().absoluteString();
    const std::string extension = url.pathExtension();
    // A plain identifier such as "x1" parses as it stands; one with a space does not and goes to
    // the encoded form.
    if (auto plain = sys::URL::string(base + "_" + std::string(uid) + "." + extension))
        return *plain;
    // Besides the unreserved characters, these sub-delimiters plus ':' and '@' may stay unencoded
    // in a path segment; "x 1" becomes "x%201". If even this fails to parse, the original URL
    // comes back.
    constexpr std::string_view segmentCharacters = "!$&'()*+,;=:@";
    auto encoded = sys::URL::string(base + "_" + sys::percentEncode(uid, segmentCharacters) + "." +
                                    sys::percentEncode(extension, segmentCharacters));
    return encoded.value_or(url);
}

sys::URL canonicalize(const sys::URL& url) { return url.standardized().resolvingSymlinksInPath(); }

std::optional<sys::URL> hostURL(const sys::URL& url) {
    auto host = url.host();
    if (url.scheme().empty() || !host) return std::nullopt;
    // An IPv6 address goes back into its brackets.
    std::string hostText = host->find(':') != std::string::npos ? "[" + *host + "]" : *host;
    return sys::URL::string(url.scheme() + "://" + hostText);
}

double nsImageWidth(const sys::URL& url) {
    return readSlot(url, &std::pair<double, double>::first);
}
void setNSImageWidth(const sys::URL& url, double width) {
    writeSlot(url, &std::pair<double, double>::first, width);
}
double nsImageHeight(const sys::URL& url) {
    return readSlot(url, &std::pair<double, double>::second);
}
void setNSImageHeight(const sys::URL& url, double height) {
    writeSlot(url, &std::pair<double, double>::second, height);
}

std::pair<int, int> getDimensions(const sys::URL& url) {
    auto source = sys::ImageSource::createWithURL(url);
    if (!source) return {0, 0};
    // The source's pixel counts are cast to int; a URL that yields no image source gives (0, 0).
    return {static_cast<int>(source->pixelWidth()), static_cast<int>(source->pixelHeight())};
}

bool isInsideAppContainer(const sys::URL& url) {
    const auto components = url.pathComponents();
    auto has = [&](const std::string& name) {
        return std::find(components.begin(), components.end(), name) != components.end();
    };
    // The three names may sit anywhere in the path and in any order.
    return has(CorvaleApp::bundleID()) && has("Containers") && has("Data");
}

bool isInsideApplications(const sys::URL& url) {
    const auto components = url.pathComponents();
    // components[0] is "/" only for an absolute path; at least three components means something
    // lies below /Applications, so the folder itself answers false.
    return components.size() >= 3 && components[0] == "/" && components[1] == "Applications";
}

bool isInSameFolderWithFile(const sys::URL& url, const sys::URL& targetURL) {
    // Plain URL equality of the parents, without canonicalizing: differently written paths to one
    // folder compare unequal.
    return url.deletingLastPathComponent() == targetURL.deletingLastPathComponent();
}

bool isInFolder(const sys::URL& url, const sys::URL& targetFolderURL) {
    return url.deletingLastPathComponent() == targetFolderURL;
}

bool isContainFile(const sys::URL& url, const sys::URL& targetFileURL) {
    // The reverse of isInFolder: true when targetFileURL lies directly in url.
    return url == targetFileURL.deletingLastPathComponent();
}

bool isChildOf(const sys::URL& url, const sys::URL& parent) {
    const auto mine = canonicalize(url).pathComponents();
    const auto theirs = canonicalize(parent).pathComponents();
    // At least one more component is required, so equal paths answer false.
    if (theirs.size() >= mine.size()) return false;
    // Whole components are compared, so "/a/bc" is not a child of "/a/b".
    return std::equal(theirs.begin(), theirs.end(), mine.begin());
}

double getAudioDurationSecondsSync(const sys::URL& url) {
    return secondsOrFailure(sys::AVURLAsset::assetWithURL(url)->duration());
}

void getAudioDurationSeconds(const sys::URL& url, std::function<void(double)> onFinish) {
    auto asset = sys::AVURLAsset::assetWithURL(url);
    // The lambda holds the asset, keeping it alive until loading ends; a duration that fails or is
    // cancelled gives -1.0.
    asset->loadValuesAsynchronously({"duration"}, [asset, onFinish = std::move(onFinish)] {
        double seconds = asset->statusOfValue("duration") == sys::AVKeyValueStatus::loaded
                             ? secondsOrFailure(asset->duration())
                             : -1.0;
        // Hops to the main queue, and skips an empty onFinish.
        sys::DispatchQueue::main().async([onFinish, seconds] {
            if (onFinish) onFinish(seconds);
        });
    });
}

}  // namespace corvale
