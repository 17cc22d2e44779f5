#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/URL.h"

namespace sys {

// A uniform type identifier: a reverse-DNS name for a kind of content ("public.png") that
// conforms to broader kinds ("public.image", "public.data", "public.item"). The declared
// types, their extensions and MIME types live in one table in UTType.cpp.
class UTType {
public:
    // The declared type with this identifier (compared without regard to case).
    static std::optional<UTType> type(std::string_view identifier);
    // The declared type whose extensions include `ext` (without the dot, any case).
    static std::optional<UTType> typeWithFilenameExtension(std::string_view ext);
    // The declared type whose MIME types include `mime` (parameters after ";" ignored).
    static std::optional<UTType> typeWithMIMEType(std::string_view mime);
    // The type of a file: a folder's from its extension (a bundle) or "public.folder"; a
    // file's from its content (libmagic), refined or, for text and unknown content, decided
    // by the extension; a missing file's from its extension alone. "public.data" when
    // nothing is known.
    static UTType typeOfFile(const URL& url);

    const std::string& identifier() const;
    // The first of the type's extensions / MIME types; nullopt when it has none.
    std::optional<std::string> preferredFilenameExtension() const;
    std::optional<std::string> preferredMIMEType() const;
    const std::vector<std::string>& filenameExtensions() const;
    const std::vector<std::string>& mimeTypes() const;
    // The identifiers the type directly conforms to, as declared.
    const std::vector<std::string>& declaredSupertypes() const;
    // Every type this one conforms to, itself excluded, nearest first.
    std::vector<UTType> supertypes() const;
    // True when this type is `other` or conforms to it through its supertypes.
    bool conforms(const UTType& other) const;
    bool isSupertype(const UTType& other) const { return other.conforms(*this); }
    bool isSubtype(const UTType& other) const { return conforms(other) && !(*this == other); }

    bool operator==(const UTType& other) const { return entry_ == other.entry_; }

    // The declared types, in the platform's constant names.
    static UTType item();
    static UTType content();
    static UTType compositeContent();
    static UTType diskImage();
    static UTType data();
    static UTType directory();
    static UTType resolvable();
    static UTType symbolicLink();
    static UTType executable();
    static UTType mountPoint();
    static UTType aliasFile();
    static UTType urlBookmarkData();
    static UTType url();
    static UTType fileURL();
    static UTType text();
    static UTType plainText();
    static UTType utf8PlainText();
    static UTType utf16ExternalPlainText();
    static UTType utf16PlainText();
    static UTType delimitedText();
    static UTType commaSeparatedText();
    static UTType tabSeparatedText();
    static UTType utf8TabSeparatedText();
    static UTType rtf();
    static UTType html();
    static UTType xml();
    static UTType yaml();
    static UTType sourceCode();
    static UTType assemblyLanguageSource();
    static UTType cSource();
    static UTType objectiveCSource();
    static UTType swiftSource();
    static UTType cPlusPlusSource();
    static UTType objectiveCPlusPlusSource();
    static UTType cHeader();
    static UTType cPlusPlusHeader();

    static UTType script();
    static UTType appleScript();
    static UTType osaScript();
    static UTType osaScriptBundle();
    static UTType javaScript();
    static UTType shellScript();
    static UTType perlScript();
    static UTType pythonScript();
    static UTType rubyScript();
    static UTType phpScript();
    static UTType json();
    static UTType propertyList();
    static UTType xmlPropertyList();
    static UTType binaryPropertyList();
    static UTType pdf();
    static UTType rtfd();
    static UTType flatRTFD();
    static UTType webArchive();
    static UTType image();
    static UTType jpeg();
    static UTType tiff();
    static UTType gif();
    static UTType png();
    static UTType icns();
    static UTType bmp();
    static UTType ico();
    static UTType rawImage();
    static UTType svg();
    static UTType livePhoto();
    static UTType heif();
    static UTType heic();
    static UTType webP();
    static UTType threeDContent();
    static UTType usd();
    static UTType usdz();
    static UTType realityFile();
    static UTType sceneKitScene();
    static UTType arReferenceObject();
    static UTType audiovisualContent();

    static UTType movie();
    static UTType video();
    static UTType audio();
    static UTType quickTimeMovie();
    static UTType mpeg();
    static UTType mpeg2Video();
    static UTType mpeg2TransportStream();
    static UTType mp3();
    static UTType mpeg4Movie();
    static UTType mpeg4Audio();
    static UTType appleProtectedMPEG4Audio();
    static UTType appleProtectedMPEG4Video();
    static UTType avi();
    static UTType aiff();
    static UTType wav();
    static UTType midi();
    static UTType playlist();
    static UTType m3uPlaylist();
    static UTType folder();
    static UTType volume();
    static UTType package();
    static UTType bundle();
    static UTType pluginBundle();
    static UTType spotlightImporter();
    static UTType quickLookGenerator();
    static UTType xpcService();
    static UTType framework();
    static UTType application();
    static UTType applicationBundle();
    static UTType applicationExtension();
    static UTType unixExecutable();
    static UTType exe();
    static UTType systemPreferencesPane();
    static UTType archive();
    static UTType gzip();
    static UTType bz2();
    static UTType zip();
    static UTType appleArchive();
    static UTType spreadsheet();
    static UTType presentation();
    static UTType database();
    static UTType message();
    static UTType contact();
    static UTType vCard();
    static UTType toDoItem();
    static UTType calendarEvent();
    static UTType emailMessage();
    static UTType internetLocation();
    static UTType internetShortcut();
    static UTType font();
    static UTType bookmark();
    static UTType pkcs12();
    static UTType x509Certificate();
    static UTType epub();
    static UTType log();

    struct Entry;  // one row of the declared-types table

private:
    explicit UTType(const Entry* entry) : entry_(entry) {}
    static UTType declared(std::string_view identifier);

    const Entry* entry_;
};

}  // namespace sys
