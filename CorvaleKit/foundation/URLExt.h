#pragma once

#include "System/Foundation/Date.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/URL.h"
#include "System/Graphics/ImageFormat.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace corvale {

// File questions and path forms asked of file URLs. Synchronous, callable from any thread;
// failures answer a neutral value (0, false, nullopt, ""), a few after printing one line.

// --- File facts.
// The file manager's attributes of the path (a symbolic link itself); on failure prints
// "FileAttribute error: " and the error's description, and answers nullopt.
std::optional<sys::FileAttributes> attributes(const sys::URL& url);
// The size attribute; 0 without attributes.
std::int64_t fileSize(const sys::URL& url);
// fileSize written for people, the file count style ("12 KB").
std::string fileSizeString(const sys::URL& url);
std::optional<sys::Date> creationDate(const sys::URL& url);
bool isFileExist(const sys::URL& url);
// The item exists and is a folder (symbolic links followed).
bool isDirectory(const sys::URL& url);
// The item itself is a folder (a link to a folder is not); false when it cannot be read.
bool isDirectoryV2(const sys::URL& url);
// An existing folder with no entry but ".DS_Store"; prints the error and answers false when
// the folder cannot be listed.
bool isDirectoryEmpty(const sys::URL& url);
// Entries of the folder, one level, hidden ones included; prints the error and answers 0
// when it cannot be listed.
int filesCount(const sys::URL& url);
// The same, counting the entries whose extension is exactly `pathExtension` (case counts).
int filesCount(const sys::URL& url, std::string_view pathExtension);
// The file's text, its encoding detected; nullopt on any error.
std::optional<std::string> getContentText(const sys::URL& url);
// Writes the text as UTF-8, replacing the file. Throws sys::Error.
void writeText(const sys::URL& url, std::string_view text);
// Whether a file can be created at the path: creates an empty file where there is none.
// An existing file is never emptied: the answer is then whether it may be written.
bool testCreate(const sys::URL& url);

// --- Names, types and forms.
std::string fileName(const sys::URL& url);
// The last path component without its extension.
std::string fileNameNoExt(const sys::URL& url);
// The path with a user's home folder ("/Users/<name>/", "/home/<name>/") written as "~/".
std::string friendlyFolderPath(const sys::URL& url);
// The image format an extension names: png, jpeg/jpg, bmp, tiff, gif; png for any other.
sys::ImageFormat imageFileType(const sys::URL& url);
bool isAvif(const sys::URL& url);
// The URL with "_" and the identifier added before its extension ("a b.jpg" -> "a b_x1.jpg";
// "notes" -> "notes_x1."). Touches no file. An identifier a URL cannot carry as it stands is
// percent-encoded.
sys::URL renameByAddUUID(const sys::URL& url, std::string_view uid);
// Standardized, then with every symbolic link resolved.
sys::URL canonicalize(const sys::URL& url);
// The URL of the scheme and host alone; nullopt without a scheme or a host.
std::optional<sys::URL> hostURL(const sys::URL& url);

// --- Image size kept with a URL by the image loader: 0 until written. Kept per URL text,
// so copies of the URL and URLs of the same text share them. Atomic.
double nsImageWidth(const sys::URL& url);
void setNSImageWidth(const sys::URL& url, double width);
double nsImageHeight(const sys::URL& url);
void setNSImageHeight(const sys::URL& url, double height);
// The pixel width and height of the image file as stored; (0, 0) when it is not an image.
std::pair<int, int> getDimensions(const sys::URL& url);

// --- Where a file lies.
// The path holds, as whole components, the bundle identifier, "Containers" and "Data".
bool isInsideAppContainer(const sys::URL& url);
// Somewhere below the folder /Applications.
bool isInsideApplications(const sys::URL& url);
bool isInSameFolderWithFile(const sys::URL& url, const sys::URL& targetURL);
bool isInFolder(const sys::URL& url, const sys::URL& targetFolderURL);
bool isContainFile(const sys::URL& url, const sys::URL& targetFileURL);
// Strictly below the parent, both canonicalized; a URL is not its own child.
bool isChildOf(const sys::URL& url, const sys::URL& parent);

// --- Media length.
// Seconds of the media file; blocks until known. -1.0 when it is not readable media.
double getAudioDurationSecondsSync(const sys::URL& url);
// Returns at once; later calls onFinish once, on the main queue, with the seconds, or -1.0
// when the file is not readable media.
void getAudioDurationSeconds(const sys::URL& url, std::function<void(double)> onFinish);

}  // namespace corvale
