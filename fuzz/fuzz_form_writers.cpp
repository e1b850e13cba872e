// Feeds the 2026 form writers arbitrary sections: the white real-estate
// statement and the blue-return statements must either refuse or write a
// document that is still well-formed XML.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include <pugixml.hpp>

#include "core/errors.h"
#include "core/json.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/koa120_xml_writer.h"
#include "etax_lab/koa130_form_2026.h"

namespace {

// The identity is parsed on the first call and the same object serves every later input. Its year,
// 2026, and its procedure, RKO0010, agree with the NENBUN value and the root element of the base
// document below.
const etax::SyntheticIdentity& identity() {
    static const etax::SyntheticIdentity id = etax::SyntheticIdentity::parse(core::parseJson(
        R"({"synthetic":true,"export_ready":false,"year":2026,"procedure":"RKO0010","procedure_version":"26.0.0",
        "it_version":"1.5","office_code":"01234","office_name":"Centro","user_id":"0000000000000000",
        "name":"Sato Hanako","address":"Chiyoda 1-1","creation_date":"2027-03-15","software":"LAB","creator":"Sato"})"));
    return id;
}

// Smallest base the writers are given: an IT block, a KOA020 with three amounts (1, 5 and 0) and
// an empty KOA110. It is constant, so each input starts from the same text whatever earlier ones
// wrote.
const std::string document =
    "<DATA><RKO0010><CATALOG id=\"CATALOG\"></CATALOG><CONTENTS><IT><NENBUN ID=\"NENBUN\">2026</NENBUN></IT>"
    "<KOA020 VR=\"23.0\" id=\"KOA020-LAB\"><KOA020-1><ABB00010><ABB00020><ABB00030>1</ABB00030></ABB00020>"
    "</ABB00010><ABB00270><ABB00280><ABB00300>5</ABB00300></ABB00280></ABB00270><ABB00770><ABB00790>0</ABB00790>"
    "</ABB00770></KOA020-1></KOA020><KOA110 VR=\"11.0\" id=\"KOA110-LAB\"><KOA110-1/></KOA110></CONTENTS>"
    "</RKO0010></DATA>";

// Traps instead of throwing, so the handlers around the writers cannot take malformed output for a
// refusal.
void mustParse(const std::string& text) {
    pugi::xml_document xml;
    if (!xml.load_buffer(text.data(), text.size())) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    core::Json input;
    try {
        // The view carries the length because the fuzzer's bytes have no terminating zero.
        input = core::parseJson(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const core::Error&) {
        return 0;
    }
    // The four exception types caught below count as refusals; any other escapes and stops the
    // fuzzer.
    try {
        // {"rental": section} or {"business", "details", "extra", "values", "profile"}.
        std::string text = document;
        // An input may hold both shapes: the blue-return writer then works on the text that
        // already went through the rental one, otherwise on the base document.
        if (const core::Json* rental = core::find(input, "rental")) {
            text = etax::koa130Form2026(text, *rental, identity());
            mustParse(text);
        }
        // Optional, unlike the other sections: an absent profile is handed on as a null pointer.
        const core::Json* profile = core::find(input, "profile");
        text = etax::aoiroForms2026(text, core::valueAt(input, "business"), core::valueAt(input, "details"),
                                    core::valueAt(input, "extra"), profile, core::valueAt(input, "values"),
                                    identity());
        mustParse(text);
    } catch (const core::Error&) {
    } catch (const etax::Koa110Exception&) {
    } catch (const etax::FiscalInputException&) {
    } catch (const core::Json::exception&) {
        // A value the engine always sets was absent or of another kind.
    }
    return 0;
}
