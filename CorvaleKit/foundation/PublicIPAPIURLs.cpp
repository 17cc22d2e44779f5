/*
 * Maps each service case to its URL text. A case's enum value is its index into one of three
 * built-in arrays, and lookup prefers the entry at the same index in a user-defaults string array
 * when that entry parses as an http or https URL with a host. allCases produces indices 0 to N-1
 * of the matching array, and fromRawValue walks those cases through rawValue, so it matches a
 * configured URL as well.
 */
#include "CorvaleKit/foundation/PublicIPAPIURLs.h"

#include <array>

#include "System/Foundation/URL.h"
#include "System/Foundation/UserDefaults.h"

namespace corvale {

namespace {

// The same five services lead every list, in the same order.
constexpr std::array<const char*, 5> kHybrid{
    "https://api64.ipify.org", "https://icanhazip.com", "https://ident.me",
    "https://wtfismyip.com/text", "https://am.i.mullvad.net/ip"};
// Each array's size and order must equal its enum's case count and order, because the casts in
// rawValue and cases index these arrays directly. The IPv4 array has 8 entries for 8 cases.
constexpr std::array<const char*, 8> kIPv4{
    "https://api.ipify.org", "https://ipv4.icanhazip.com", "https://v4.ident.me",
    "https://ipv4.wtfismyip.com/text", "https://ipv4.am.i.mullvad.net/ip",
    "https://checkip.amazonaws.com", "https://ipecho.net/plain", "https://ipinfo.io/ip"};
constexpr std::array<const char*, 6> kIPv6{
    "https://api6.ipify.org", "https://ipv6.icanhazip.com", "https://v6.ident.me",
    "https://ipv6.wtfismyip.com/text", "https://ipv6.am.i.mullvad.net/ip", "https://v6.tnedi.me"};

bool isServiceURL(const std::string& text) {
    const auto url = sys::URL::string(text);
    return url && (url->scheme() == "https" || url->scheme() == "http") && url->host() &&
           !url->host()->empty();
}

template <std::size_t N>
std::string lookup(const char* key, const std::array<const char*, N>& builtIn, std::size_t index) {
    // The configured array is read again on every call, so a changed default applies to the next
    // lookup. A shorter array covers only its first cases: two entries replace ipify and icanhazip
    // and leave the rest built in.
    if (const auto configured = sys::UserDefaults::standard().stringArrayForKey(key)) {
        if (index < configured->size() && isServiceURL((*configured)[index])) return (*configured)[index];
    }
    return builtIn[index];
}

template <class Service, std::size_t N>
std::vector<Service> cases(const std::array<const char*, N>&) {
    std::vector<Service> out;
    for (std::size_t i = 0; i < N; ++i) out.push_back(static_cast<Service>(i));
    return out;
}

}  // namespace

std::string PublicIPAPIURLs::rawValue(Hybrid service) {
    return lookup(hybridKey, kHybrid, static_cast<std::size_t>(service));
}
std::string PublicIPAPIURLs::rawValue(IPv4 service) {
    return lookup(ipv4Key, kIPv4, static_cast<std::size_t>(service));
}
std::string PublicIPAPIURLs::rawValue(IPv6 service) {
    return lookup(ipv6Key, kIPv6, static_cast<std::size_t>(service));
}

template <>
std::vector<PublicIPAPIURLs::Hybrid> PublicIPAPIURLs::allCases<PublicIPAPIURLs::Hybrid>() {
    return cases<Hybrid>(kHybrid);
}
template <>
std::vector<PublicIPAPIURLs::IPv4> PublicIPAPIURLs::allCases<PublicIPAPIURLs::IPv4>() {
    return cases<IPv4>(kIPv4);
}
template <>
std::vector<PublicIPAPIURLs::IPv6> PublicIPAPIURLs::allCases<PublicIPAPIURLs::IPv6>() {
    return cases<IPv6>(kIPv6);
}

}  // namespace corvale
