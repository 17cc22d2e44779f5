#pragma once

#include "System/Foundation/Bundle.h"

#include <optional>
#include <string>

namespace corvale {

// The value of `key` in the information dictionary when it is text.
std::optional<std::string> infoDictionaryText(const sys::Bundle& bundle, const std::string& key);
// "CFBundleShortVersionString" of the information dictionary when it is text.
std::optional<std::string> shortVersionText(const sys::Bundle& bundle);
// "CFBundleVersion" of the information dictionary when it is text.
std::optional<std::string> buildVersionText(const sys::Bundle& bundle);

}  // namespace corvale
