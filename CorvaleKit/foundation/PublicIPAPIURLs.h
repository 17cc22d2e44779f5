#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// Public IP-echo services, by the address family they answer over. Each case's raw value
// is the service's HTTPS URL; a deployment may replace them through the user-defaults keys
// below (an array of URL texts in case order; an entry that is missing or not an http(s)
// URL keeps the built-in address).
struct PublicIPAPIURLs {
    enum class Hybrid { ipify, icanhazip, identMe, wtfismyip, mullvad };
    enum class IPv4 { ipify, icanhazip, identMe, wtfismyip, mullvad, awsCheckIP, ipecho, ipinfo };
    enum class IPv6 { ipify, icanhazip, identMe, wtfismyip, mullvad, tnediMe };

    static constexpr const char* hybridKey = "corvale_public_ip_hybrid";
    static constexpr const char* ipv4Key = "corvale_public_ip_ipv4";
    static constexpr const char* ipv6Key = "corvale_public_ip_ipv6";

    static std::string rawValue(Hybrid service);
    static std::string rawValue(IPv4 service);
    static std::string rawValue(IPv6 service);

    // Every case, in declaration order.
    template <class Service>
    static std::vector<Service> allCases();

    // The case whose raw value is `text`; nullopt for any other text.
    template <class Service>
    static std::optional<Service> fromRawValue(std::string_view text) {
        for (Service service : allCases<Service>()) {
            if (rawValue(service) == text) return service;
        }
        return std::nullopt;
    }
};

template <>
std::vector<PublicIPAPIURLs::Hybrid> PublicIPAPIURLs::allCases<PublicIPAPIURLs::Hybrid>();
template <>
std::vector<PublicIPAPIURLs::IPv4> PublicIPAPIURLs::allCases<PublicIPAPIURLs::IPv4>();
template <>
std::vector<PublicIPAPIURLs::IPv6> PublicIPAPIURLs::allCases<PublicIPAPIURLs::IPv6>();

}  // namespace corvale
