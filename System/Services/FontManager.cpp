/*
 * Registers font files among fontconfig's application fonts and answers queries about faces and
 * families. scan reads a file through FcFileScan. faces uses it directly, and registerFontFile
 * uses it to reject a file with no font before calling FcConfigAppFontAddFile. registered_ holds
 * canonical paths, so one file reached by two names counts once. mutex_ guards that set and
 * serialises every fontconfig call made here. fail fills an optional Error and returns false, so
 * each check ends in a single return.
 */
#include "System/Services/FontManager.h"

#include <fontconfig/fontconfig.h>

#include <filesystem>
#include <memory>

namespace sys {

namespace {

// fontconfig's own reading of the file: one pattern per face. Only plain files are handed
// over: fontconfig would take a folder for a font directory to walk.
std::vector<FontFace> scan(const std::string& path) {
    std::vector<FontFace> faces;
    std::error_code ec;
    // A missing path or a folder gives no faces. The error-code overload keeps the check from
    // throwing.
    if (!std::filesystem::is_regular_file(path, ec)) return faces;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontSetCreate(), FcFontSetDestroy);
    // Failing to create the set or to scan the file both give an empty list, which callers read as
    // no font.
    if (!set || !FcFileScan(set.get(), nullptr, nullptr, nullptr, reinterpret_cast<const FcChar8*>(path.c_str()), FcTrue))
        return faces;
    for (int i = 0; i < set->nfont; ++i) {
        FcChar8* family = nullptr;
        FcChar8* style = nullptr;
        // A pattern without a family is skipped; a missing style becomes an empty string.
        if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
        FcPatternGetString(set->fonts[i], FC_STYLE, 0, &style);
        faces.push_back(FontFace{reinterpret_cast<const char*>(family), style ? reinterpret_cast<const char*>(style) : ""});
    }
    return faces;
}

// Always returns false so callers can return its result directly; the Error carries the
// description and the path as given.
bool fail(ErrorPtr* error, long code, const std::string& description, const std::string& path) {
    if (error) {
        *error = makeError(Error(kCTFontManagerErrorDomain, code,
                                 {{NSLocalizedDescriptionKey, description}, {NSFilePathErrorKey, path}}));
    }
    return false;
}

}  // namespace

FontManager& FontManager::shared() {
    static FontManager* manager = new FontManager;
    return *manager;
}

std::vector<FontFace> FontManager::faces(const URL& file) const {
    std::lock_guard lock(mutex_);
    // A URL that is not a file URL gives no faces without touching the file system.
    if (!file.isFileURL()) return {};
    return scan(file.path());
}

bool FontManager::registerFontFile(const URL& file, ErrorPtr* error) {
    std::lock_guard lock(mutex_);
    // For a non-file URL the whole string is kept, so the error names what was passed in.
    const std::string given = file.isFileURL() ? file.path() : file.absoluteString();
    std::error_code ec;
    // canonical resolves links and relative parts, so ./fonts/../a.ttf and a link to a.ttf become
    // one path. It fails for a missing file.
    const auto canonical = file.isFileURL() ? std::filesystem::canonical(given, ec) : std::filesystem::path();
    if (!file.isFileURL() || ec || !std::filesystem::is_regular_file(canonical, ec))
        return fail(error, kCTFontManagerErrorFileNotFound, "The font file could not be found.", given);
    const std::string path = canonical.string();
    // Checked before scanning, so registering the same file again reports AlreadyRegistered and
    // does not add it twice.
    if (registered_.count(path))
        return fail(error, kCTFontManagerErrorAlreadyRegistered, "The font file is already registered.", given);
    // A regular file in which fontconfig finds no face fails here as invalid font data, before
    // anything is added.
    if (scan(path).empty())
        return fail(error, kCTFontManagerErrorInvalidFontData, "The file holds no font.", given);
    // A null configuration means fontconfig's current one.
    if (!FcConfigAppFontAddFile(nullptr, reinterpret_cast<const FcChar8*>(path.c_str())))
        return fail(error, kCTFontManagerErrorNotRegistered, "The font system did not take the font file.", given);
    registered_.insert(path);
    return true;
}

bool FontManager::hasFamily(const std::string& family) const {
    std::lock_guard lock(mutex_);
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                        FcObjectSetDestroy);
    if (!pattern || !objects) return false;
    // The family is the only constraint, and FcFontList matches it against every font of the
    // current configuration, registered files included.
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> found(FcFontList(nullptr, pattern.get(), objects.get()),
                                                                  FcFontSetDestroy);
    // A failed list and a list with no match both give false.
    return found && found->nfont > 0;
}

}  // namespace sys
