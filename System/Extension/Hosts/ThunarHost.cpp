#include "System/Extension/Hosts/ThunarHost.h"

#include <sys/stat.h>

#include <filesystem>
#include <pugixml.hpp>
#include <sstream>

#include "System/Extension/Hosts/QuickActionTexts.h"
#include "System/Extension/Hosts/detail/CommandQuoting.h"
#include "System/Foundation/FileManager.h"
#include "System/Foundation/FileSupport.h"

namespace sys {

namespace {

constexpr const char* kRelativePath = "Thunar/uca.xml";
// Thunar's own layout: each <action> starts a line, its fields indented by a tab.
constexpr const char* kFieldIndent = "\n\t";

struct Loaded {
    pugi::xml_document document;
    bool existed = false;
    unsigned mode = 0644;
};

Error malformed(const std::string& path, const std::string& reason) {
    return QuickActionTexts::error(NSFileReadCorruptFileError, "quickActionsThunarUnreadable",
                                   "Thunar's custom actions file \"%@\" could not be read (%@); it was left as it is.",
                                   {path, reason});
}

// Parses the bytes of a custom-actions file with everything kept (comments, blanks), so that
// writing it back changes nothing but our entry.
void parse(pugi::xml_document& document, const std::string& bytes, const std::string& path) {
    auto result = document.load_buffer(bytes.data(), bytes.size(), pugi::parse_full | pugi::parse_ws_pcdata, pugi::encoding_utf8);
    if (!result) {
        throw malformed(path, std::string(result.description()) + " at byte " + std::to_string(result.offset));
    }
    if (std::string(document.document_element().name()) != "actions")
        throw malformed(path, "its top element is not <actions>");
}

// The parser keeps no text between top-level nodes; each of them ends a line, as Thunar
// writes them.
std::string serialised(const pugi::xml_document& document) {
    std::ostringstream out;
    for (auto node : document.children()) {
        if (node.type() == pugi::node_pcdata) continue;
        node.print(out, "", pugi::format_raw, pugi::encoding_utf8);
        out << '\n';
    }
    return out.str();
}

// The system's file that Thunar shows while the user has none; nullopt when none is found or
// it does not parse.
std::optional<std::string> systemDefaults() {
    const auto own = xdgConfigHome();
    for (const auto& base : xdgConfigSearchPath()) {
        if (base == own) continue;
        auto bytes = FileManager::defaultManager().contents(base + "/" + kRelativePath);
        if (!bytes) continue;
        pugi::xml_document document;
        try {
            parse(document, bytes->string(), base + "/" + kRelativePath);
        } catch (const Error&) {
            continue;
        }
        return bytes->string();
    }
    return std::nullopt;
}

Loaded load(const std::string& path) {
    Loaded loaded;
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        loaded.existed = true;
        loaded.mode = st.st_mode & 07777;
        parse(loaded.document, Data::contentsOf(URL::fileURLWithPath(path, false)).string(), path);
        return loaded;
    }
    if (auto defaults = systemDefaults()) {
        parse(loaded.document, *defaults, path);
    } else {
        auto declaration = loaded.document.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        loaded.document.append_child("actions").append_child(pugi::node_pcdata).set_value("\n");
    }
    return loaded;
}

// Our entries, with the line break that follows each.
bool removeEntries(pugi::xml_node actions, const std::string& id) {
    bool removed = false;
    for (auto action = actions.child("action"); action;) {
        auto next = action.next_sibling("action");
        if (std::string(action.child_value("unique-id")) == id) {
            auto after = action.next_sibling();
            if (after && after.type() == pugi::node_pcdata &&
                std::string(after.value()).find_first_not_of(" \t\r\n") == std::string::npos)
                actions.remove_child(after);
            actions.remove_child(action);
            removed = true;
        }
        action = next;
    }
    return removed;
}

void addField(pugi::xml_node action, const char* name, const std::string& text) {
    action.append_child(pugi::node_pcdata).set_value(kFieldIndent);
    auto field = action.append_child(name);
    if (!text.empty()) field.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// <name xml:lang="de">: Thunar shows the field of the user's language, else the plain one.
void addTranslations(pugi::xml_node action, const char* name, const QuickAction& quickAction) {
    for (const auto& [language, title] : quickAction.localizedTitles) {
        if (title == quickAction.untranslatedTitle()) continue;
        addField(action, name, detail::plainLabel(title));
        action.last_child().append_attribute("xml:lang") = language.c_str();
    }
}

// Returns the folders it made.
std::vector<std::string> write(const std::string& path, const Loaded& loaded) {
    const std::string bytes = serialised(loaded.document);
    // A file kept elsewhere and linked here (dotfiles) is written where it lives; the link stays.
    std::error_code ec;
    const auto target = std::filesystem::is_symlink(path, ec) ? std::filesystem::canonical(path, ec).string() : path;
    const auto& destination = ec ? path : target;
    auto made = makeFolders(destination.substr(0, destination.rfind('/')), std::nullopt);
    replaceFileAtomically(destination, bytes.data(), bytes.size(), loaded.mode, Durability::durable);
    return made;
}

}  // namespace

ThunarHost::ThunarHost() : FileManagerHost("thunar", "Thunar", {"thunar", "Thunar"}, {"Thunar"}) {}

std::string ThunarHost::actionsFile() { return xdgConfigHome() + "/" + kRelativePath; }

std::string ThunarHost::entryId(const QuickAction& action) { return "corvale-" + action.identifier; }

FileManagerHost::Registration ThunarHost::install(const QuickAction& action) const {
    const auto& program = detail::withoutPlaceholders(action.executable);
    Registration registration;
    registration.path = actionsFile();
    registration.entryId = entryId(action);
    auto loaded = load(registration.path);
    registration.createdFile = !loaded.existed;

    auto actions = loaded.document.document_element();
    removeEntries(actions, registration.entryId);
    // Thunar's layout: a line break ends every action, the one before </actions> included.
    auto last = actions.last_child();
    if (!last || last.type() != pugi::node_pcdata) actions.append_child(pugi::node_pcdata).set_value("\n");
    auto entry = actions.append_child("action");
    actions.append_child(pugi::node_pcdata).set_value("\n");

    bool images = action.mimeTypes.size() == 1 && action.mimeTypes.front() == "image/*";
    addField(entry, "icon", "edit-copy");
    addField(entry, "name", detail::plainLabel(action.untranslatedTitle()));
    addTranslations(entry, "name", action);
    addField(entry, "submenu", "");
    addField(entry, "unique-id", registration.entryId);
    // Thunar puts each selected path in single quotes for %F, then splits the line the way a
    // shell would, without running one.
    addField(entry, "command", detail::shellQuoted(program) + " -- %F");
    addField(entry, "description", detail::plainLabel(action.untranslatedTitle()));
    addTranslations(entry, "description", action);
    addField(entry, "range", "*");
    addField(entry, "patterns", "*");
    if (images) {
        addField(entry, "image-files", "");
    } else {
        for (const char* kind : {"directories", "audio-files", "image-files", "other-files", "text-files", "video-files"})
            addField(entry, kind, "");
    }
    entry.append_child(pugi::node_pcdata).set_value("\n");

    registration.createdFolders = write(registration.path, loaded);
    return registration;
}

void ThunarHost::remove(const Registration& registration) const {
    struct stat st {};
    if (::stat(registration.path.c_str(), &st) != 0) return;
    auto loaded = load(registration.path);
    if (!removeEntries(loaded.document.document_element(), registration.entryId)) return;
    if (registration.createdFile) {
        // A file we made that holds nothing the user added goes again, so Thunar reads the
        // system's defaults as before.
        pugi::xml_document seed;
        auto defaults = systemDefaults();
        bool onlySeed = defaults ? (parse(seed, *defaults, registration.path), serialised(seed) == serialised(loaded.document))
                                 : !loaded.document.document_element().child("action");
        if (onlySeed) {
            FileManager::defaultManager().removeItem(URL::fileURLWithPath(registration.path, false));
            return;
        }
    }
    write(registration.path, loaded);
}

}  // namespace sys
