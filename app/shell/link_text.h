#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// One run of a text with web addresses: plain text or an address to link.
struct LinkPiece {
    std::string text;
    bool isLink = false;
    friend bool operator==(const LinkPiece&, const LinkPiece&) = default;
};

// Splits a text at its "http://" and "https://" addresses (up to the next
// white space, "<" or ">"); trailing ".", "," and ";" of an address stay
// plain text. Empty plain runs are left out.
std::vector<LinkPiece> splitLinks(std::string_view text);

} // namespace app
