#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// One tap-to-fill choice under the issuer field of a social insurance row.
struct IssuerSuggestion {
    std::string label; // shown on the chip, in the selected language
    std::string value; // put into the issuer field
    friend bool operator==(const IssuerSuggestion&, const IssuerSuggestion&) = default;
};

// The issuers offered for a social insurance kind: the municipal office
// (with the taxpayer's own municipality for national health insurance),
// the pension service for the national pension, both for any other kind.
std::vector<IssuerSuggestion> socialIssuerSuggestions(std::string_view kind,
                                                       std::optional<std::string_view> taxpayerAddress);

// The municipality (city, town, village or Tokyo ward) a Japanese address
// begins with, after an optional postal code and prefecture; none when the
// address does not start with one.
std::optional<std::string> municipalityOf(std::optional<std::string_view> address);

} // namespace app
