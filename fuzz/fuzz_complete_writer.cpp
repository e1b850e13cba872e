// Feeds the complete return writer a small return changed by arbitrary JSON:
// {"business": {...}, "details": {...}, "extra": {...}, "sections": {...}}
// each merged over the return's own map. The writer must refuse or return a
// document that is well-formed XML and still says it is not for export.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "core/json.h"
#include "etax_lab/combined_xml_writer.h"
#include "etax_lab/etax_structure.h"
#include "tests/etax_lab/combined_return_fixture.h"

namespace {

const etax::SyntheticIdentity& identity() {
    static const etax::SyntheticIdentity id = etax::SyntheticIdentity::parse(core::parseJson(
        R"({"synthetic":true,"export_ready":false,"year":2026,"procedure":"RKO0010","procedure_version":"26.0.0",
        "it_version":"1.5","office_code":"01234","office_name":"Centro","user_id":"0000000000000000",
        "name":"Sato Hanako","address":"Chiyoda 1-1","creation_date":"2027-03-15","software":"LAB","creator":"Sato"})"));
    return id;
}

void mergeInto(core::Json& target, const core::Json* changes) {
    if (!changes || !changes->is_object() || !target.is_object()) return;
    for (const auto& item : changes->items()) target[item.key()] = item.value();
}

void mustHold(const std::string& text) {
    pugi::xml_document xml;
    if (!xml.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments)) __builtin_trap();
    if (text.find("export_ready=false") == std::string::npos) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core::Json input;
    try {
        input = core::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const std::exception&) {
        return 0;
    }
    etax::testing::CombinedReturn r = etax::testing::combinedReturn(3000000, 400000);
    mergeInto(r.business, core::find(input, "business"));
    mergeInto(r.details, core::find(input, "details"));
    mergeInto(r.extra, core::find(input, "extra"));
    mergeInto(r.extra["extensions2026"], core::find(input, "sections"));
    for (const bool paperOnly : {false, true}) {
        try {
            mustHold(etax::CombinedXmlWriter::write(r.business, r.base, r.details, r.extra, identity(), true, true,
                                                    true, true, false, nullptr, paperOnly));
        } catch (const std::exception&) {
            // A refusal is a fine answer to arbitrary input.
        }
    }
    return 0;
}
