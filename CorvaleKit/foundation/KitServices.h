#pragma once

#include <string>
#include <typeinfo>

namespace corvale {

// A one-button modal alert: `message` as its message, the kit's OK, warning style, in the
// system's own look. Returns when the person dismissed it. Main thread only.
void corvaleAlert(const std::string& message);

// The unqualified name of a type: "AppError" for corvale::AppError, "URL" for sys::URL, and
// the platform's names of the basic types ("Int", "Double", "Bool", "String").
std::string typeName(const std::type_info& type);
// The name of the value's dynamic type.
template <class T>
std::string typeName(const T& value) {
    return typeName(typeid(value));
}
// The name of the type itself: typeName<int>() is "Int".
template <class T>
std::string typeName() {
    return typeName(typeid(T));
}

// Whether the process is a phone or tablet application run by the desktop (never, here).
bool isiOSAppOnMac();

}  // namespace corvale
