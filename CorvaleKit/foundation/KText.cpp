/*
 * Defines KText's localized getters and the small affixing helpers. Each key in CORVALE_KTEXT_KEYS
 * becomes a KText:: getter that looks up its kit text on first read and keeps it; getSysLang looks
 * up on every call. The free helpers glue fixed punctuation or list markers onto a text.
 */
#include "CorvaleKit/foundation/KText.h"

#include "CorvaleKit/foundation/KitLocalizedString.h"

namespace corvale {

const std::string& KText::sysMenuSpacer() {
    // Seven blanks, built once and shared by every caller.
    static const std::string spacer(7, ' ');
    return spacer;
}

#define CORVALE_KTEXT_DEFINE(key) CORVALE_KIT_TEXT(KText::, key)
CORVALE_KTEXT_KEYS(CORVALE_KTEXT_DEFINE)
#undef CORVALE_KTEXT_DEFINE

std::string KText::getSysLang(std::string_view langEnName) {
    // Not cached: the key is built per call, e.g. "French" looks up "sysLang_French", and a name
    // with no entry comes back as that key.
    return kitLocalizedString("sysLang_" + std::string(langEnName));
}

namespace {
std::string joined(std::string_view front, std::string_view back) {
    // One allocation, since both parts are sized first; e.g. joined("Name", ":") gives "Name:".
    std::string out;
    out.reserve(front.size() + back.size());
    out.append(front).append(back);
    return out;
}
}  // namespace

std::string colon(std::string_view text) { return joined(text, ":"); }
std::string question(std::string_view text) { return joined(text, "?"); }
std::string ellipsis(std::string_view text) { return joined(text, " ..."); }
std::string minus(std::string_view text) { return joined("- ", text); }
std::string list1(std::string_view text) { return joined("1. ", text); }
std::string list2(std::string_view text) { return joined("2. ", text); }
std::string list3(std::string_view text) { return joined("3. ", text); }
std::string list4(std::string_view text) { return joined("4. ", text); }
std::string list5(std::string_view text) { return joined("5. ", text); }
std::string list6(std::string_view text) { return joined("6. ", text); }
std::string list7(std::string_view text) { return joined("7. ", text); }

}  // namespace corvale
