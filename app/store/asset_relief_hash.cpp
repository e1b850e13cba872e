/*
 * Flattens a JSON value into one plain text by recursion and fingerprints that text for an asset.
 * Two assets compare as unchanged when the texts of their toJson() match, so any change to the
 * format here changes every hash.
 */
#include "app/store/asset_relief_hash.h"

#include <charconv>

#include "core/crypto.h"

namespace app {

namespace {

// For example, an object with a = 1.0 and b = [true, null] becomes "{a: 1.0, b: [true, null]}".
void write(std::string& out, const core::Json& value) {
    switch (value.type()) {
    case core::Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out += ", ";
            first = false;
            out += key;
            out += ": ";
            write(out, item);
        }
        out += '}';
        break;
    }
    case core::Json::value_t::array: {
        out += '[';
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (i > 0) out += ", ";
            write(out, value[i]);
        }
        out += ']';
        break;
    }
    case core::Json::value_t::string: out += value.get_ref<const std::string&>(); break;
    case core::Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
    case core::Json::value_t::number_integer: out += std::to_string(value.get<std::int64_t>()); break;
    // Signed and unsigned integers need separate reads to keep their full range, but 5 gives "5"
    // from either.
    case core::Json::value_t::number_unsigned: out += std::to_string(value.get<std::uint64_t>()); break;
    case core::Json::value_t::number_float: {
        // Shortest round-trip form; a whole number keeps one decimal.
        char buffer[64];
        const double number = value.get<double>();
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, number);
        std::string text(buffer, result.ptr);
        // The "n" in the set leaves "nan" and "inf" alone, and "e" leaves "1e+22" alone; 5.0 comes
        // out as "5" and becomes "5.0".
        if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
        out += text;
        break;
    }
    default: out += "null"; break;
    }
}

} // namespace

std::string assetMapText(const core::Json& value) {
    std::string out;
    write(out, value);
    return out;
}

std::string assetRecordHash(const FixedAsset& asset) { return core::wifiFingerprint(assetMapText(asset.toJson())); }

} // namespace app
