#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "System/Foundation/Error.h"

namespace sys {

class Bundle;

// The texts the quick-action settings show, in the user's language: the strings table
// "QuickActions" of the application whose plug-ins folder holds the actions (its .lproj
// folders), so the page and the command-line tool read the same translations. A bundle
// without the table, or without the key, gives the English text.
class QuickActionTexts {
public:
    explicit QuickActionTexts(const std::string& plugInsFolder);

    // The text of `key`; each "%@" in it is replaced by the next of `arguments`.
    std::string text(std::string_view key, std::string_view english,
                     std::initializer_list<std::string_view> arguments = {}) const;

    // An error the registrations throw whose sentence the page can say in the user's language:
    // the English sentence (arguments filled in) is its description; its key and arguments
    // ride in the user information.
    static Error error(long code, const std::string& key, const std::string& english,
                       const std::vector<std::string>& arguments);
    // The error's sentence in the user's language when it names a key, else its description.
    std::string describe(const Error& error) const;

private:
    std::shared_ptr<Bundle> bundle_;
};

}  // namespace sys
