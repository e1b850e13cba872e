#include "app/declaration/projection_stamp.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/sha256_stream.h"

namespace app::projection {

using core::Json;

namespace {

// A text as compact JSON writes it. Plain ASCII, as ids and dates are, is
// written at once; anything else goes through the JSON writer.
void appendStampText(std::string& out, std::string_view text) {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
    });
    if (!plain) {
        out += core::compactJson(Json(std::string(text)));
        return;
    }
    out += '"';
    out += text;
    out += '"';
}

} // namespace

// Hashed piece by piece: the entries of big books are never assembled into
// one text, nor into maps, as the stamp reads every entry of the books.
std::string confirmationStamp(int year, const DeclarationBooks& books, const Json& draft) {
    core::Sha256Stream hash;
    hash.add("{\"year\":");
    hash.add(std::to_string(year));
    hash.add(",\"company\":");
    hash.add(books.business ? core::compactJson(books.business->name) : "null");
    hash.add(",\"entries\":[");
    // The few categories of the books, each written once.
    std::unordered_map<std::string_view, std::string> categories;
    std::string item;
    bool first = true;
    for (const Entry& entry : books.entries) {
        item.clear();
        if (!first) item += ',';
        first = false;
        item += "{\"id\":";
        appendStampText(item, entry.id);
        item += ",\"value\":";
        item += std::to_string(entry.amount);
        item += ",\"date\":";
        appendStampText(item, entry.date.toLocal().toIso8601String());
        item += ",\"category\":";
        if (entry.category) {
            auto [known, fresh] = categories.try_emplace(*entry.category);
            if (fresh) appendStampText(known->second, *entry.category);
            item += known->second;
        } else {
            item += "null";
        }
        item += ",\"usage\":";
        appendStampText(item, usageName(entry.usage));
        if (entry.businessPercent) {
            item += ",\"business_percent\":";
            item += std::to_string(*entry.businessPercent);
        }
        item += '}';
        hash.add(item);
    }
    hash.add("],\"assets\":[");
    first = true;
    for (const FixedAsset& asset : books.assets) {
        if (!first) hash.add(",");
        first = false;
        hash.add(core::compactJson(asset.toJson()));
    }
    hash.add("],\"vehicles\":[");
    first = true;
    for (const Vehicle& vehicle : books.vehicles) {
        if (!first) hash.add(",");
        first = false;
        hash.add(core::compactJson(vehicle.toJson()));
    }
    hash.add("],\"fiscal\":");
    hash.add(core::compactJson(books.fiscalYear));
    hash.add(",\"draft\":");
    if (draft.is_object() && (draft.contains("last_operation") || draft.contains("confirmed_stamp"))) {
        Json confirmed = draft;
        confirmed.erase("last_operation");
        confirmed.erase("confirmed_stamp");
        hash.add(core::compactJson(confirmed));
    } else {
        hash.add(core::compactJson(draft));
    }
    hash.add("}");
    return hash.finishHex();
}

} // namespace app::projection
