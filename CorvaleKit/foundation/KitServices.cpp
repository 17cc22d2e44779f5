/*
 * Provides the kit's small platform services: a modal warning alert, readable type names and the
 * desktop-run check. typeName first maps basic types to platform names; otherwise it demangles the
 * compiler's name and strips every qualifier.
 */
#include "CorvaleKit/foundation/KitServices.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <typeindex>
#include <unordered_map>

#include "CorvaleKit/foundation/KText.h"
#include "System/AppKit/NSAlert.h"
#include "System/Foundation/ProcessInfo.h"

namespace corvale {

void corvaleAlert(const std::string& message) {
    sys::NSAlert alert;
    alert.messageText = message;
    alert.addButton(KText::sysOK());
    alert.alertStyle = sys::NSAlert::Style::warning;
    alert.runModal();
}

std::string typeName(const std::type_info& type) {
    // The basic types under the names the platform gives them.
    static const std::unordered_map<std::type_index, std::string> platformNames = {
        {typeid(int), "Int"},           {typeid(long), "Int"},          {typeid(long long), "Int"},
        {typeid(unsigned), "UInt"},     {typeid(unsigned long), "UInt"}, {typeid(unsigned long long), "UInt"},
        {typeid(short), "Int16"},         {typeid(unsigned short), "UInt16"},
        {typeid(signed char), "Int8"},    {typeid(unsigned char), "UInt8"},
        {typeid(double), "Double"},       {typeid(float), "Float"},       {typeid(bool), "Bool"},
        {typeid(char), "Character"},      {typeid(std::string), "String"}, {typeid(void), "Void"},
    };
    // Checked before demangling, so int, long and long long all give "Int".
    if (auto found = platformNames.find(type); found != platformNames.end()) return found->second;
    int status = 0;
    // __cxa_demangle allocates with malloc, hence std::free as the deleter; when demangling fails
    // (status not 0), the raw compiler name is used.
    std::unique_ptr<char, decltype(&std::free)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                          std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    // Every namespace or enclosing-class qualifier goes, inside template arguments too.
    static const std::regex qualifier(R"(((\w+|\(anonymous namespace\))::)+)");
    // E.g. "sys::URL" becomes "URL" and "(anonymous namespace)::Row" becomes "Row".
    return std::regex_replace(name, qualifier, "");
}

bool isiOSAppOnMac() { return sys::ProcessInfo::processInfo().isiOSAppOnMac(); }

}  // namespace corvale
