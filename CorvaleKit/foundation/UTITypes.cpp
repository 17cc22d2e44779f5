/*
 * Builds two lists of system content types: one holding only the folder type, and a broad one
 * spanning items, text and source code, scripts, documents, images, 3D and media, bundles,
 * archives and personal data. The broad list is assembled in two passes. Types that always exist
 * go straight into a vector, and types that may come back empty are gathered as optionals and
 * appended afterwards.
 */
#include "CorvaleKit/foundation/UTITypes.h"

#include <optional>

namespace corvale {

using sys::UTType;

std::vector<UTType> folderUTITypes() { return {UTType::folder()}; }

// The order of the result is the order written here: the whole first group, then the present
// entries of the optional group.
std::vector<UTType> allUTITypes() {
    std::vector<UTType> types{
        UTType::item(), UTType::content(), UTType::compositeContent(), UTType::diskImage(),
        UTType::data(), UTType::directory(), UTType::resolvable(), UTType::symbolicLink(),
        UTType::executable(), UTType::mountPoint(), UTType::aliasFile(), UTType::urlBookmarkData(),
        UTType::url(), UTType::fileURL(), UTType::text(), UTType::plainText(), UTType::utf8PlainText(),
        UTType::utf16ExternalPlainText(), UTType::utf16PlainText(), UTType::delimitedText(),
        UTType::commaSeparatedText(), UTType::tabSeparatedText(), UTType::utf8TabSeparatedText(),
        UTType::rtf(), UTType::html(), UTType::xml(), UTType::yaml(), UTType::sourceCode(),
        UTType::assemblyLanguageSource(), UTType::cSource(), UTType::objectiveCSource(),
        UTType::swiftSource(), UTType::cPlusPlusSource(), UTType::objectiveCPlusPlusSource(),
        UTType::cHeader(), UTType::cPlusPlusHeader(),

        UTType::script(), UTType::appleScript(), UTType::osaScript(), UTType::osaScriptBundle(),
        UTType::javaScript(), UTType::shellScript(), UTType::perlScript(), UTType::pythonScript(),
        UTType::rubyScript(), UTType::phpScript(), UTType::json(), UTType::propertyList(),
        UTType::xmlPropertyList(), UTType::binaryPropertyList(), UTType::pdf(), UTType::rtfd(),
        UTType::flatRTFD(), UTType::webArchive(), UTType::image(), UTType::jpeg(), UTType::tiff(),
        UTType::gif(), UTType::png(), UTType::icns(), UTType::bmp(), UTType::ico(), UTType::rawImage(),
        UTType::svg(), UTType::livePhoto(), UTType::heif(), UTType::heic(), UTType::webP(),
        UTType::threeDContent(), UTType::usd(), UTType::usdz(), UTType::realityFile(),
        UTType::sceneKitScene(), UTType::arReferenceObject(), UTType::audiovisualContent(),
    };
    // The third group's entries are optional: one is looked up by identifier and may be
    // unknown to the system; the rest are always declared.
    const std::optional<UTType> optionals[] = {
        UTType::movie(), UTType::video(), UTType::audio(), UTType::quickTimeMovie(),
        UTType::type("com.apple.quicktime-image"), UTType::mpeg(), UTType::mpeg2Video(),
        UTType::mpeg2TransportStream(), UTType::mp3(), UTType::mpeg4Movie(), UTType::mpeg4Audio(),
        UTType::appleProtectedMPEG4Audio(), UTType::appleProtectedMPEG4Video(), UTType::avi(),
        UTType::aiff(), UTType::wav(), UTType::midi(), UTType::playlist(), UTType::m3uPlaylist(),
        UTType::folder(), UTType::volume(), UTType::package(), UTType::bundle(), UTType::pluginBundle(),
        UTType::spotlightImporter(), UTType::quickLookGenerator(), UTType::xpcService(),
        UTType::framework(), UTType::application(), UTType::applicationBundle(),
        UTType::applicationExtension(), UTType::unixExecutable(), UTType::exe(),
        UTType::systemPreferencesPane(), UTType::archive(), UTType::gzip(), UTType::bz2(), UTType::zip(),
        UTType::appleArchive(), UTType::spreadsheet(), UTType::presentation(), UTType::database(),
        UTType::message(), UTType::contact(), UTType::vCard(), UTType::toDoItem(), UTType::calendarEvent(),
        UTType::emailMessage(), UTType::internetLocation(), UTType::internetShortcut(), UTType::font(),
        UTType::bookmark(), UTType::pkcs12(), UTType::x509Certificate(), UTType::epub(), UTType::log(),
    };
    // Only entries that hold a type are appended, in list order; an identifier the system does not
    // know shortens the result by one instead of failing the call.
    for (const auto& type : optionals) {
        if (type) types.push_back(*type);
    }
    return types;
}

}  // namespace corvale
