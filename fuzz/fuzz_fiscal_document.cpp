// Feeds the paper document reader arbitrary texts, raw or with the draft
// marker in front so that the parse and the reference passes are reached; a
// document that is accepted is read through every question the form pages
// and the review ask of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/forms/etax_document.h"
#include "core/errors.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] % 2 == 1) text = "<!-- export_ready=false -->" + text;
    try {
        const app::FiscalDocument document(text);
        app::FiscalFieldTable table;
        table.money = {"ABB00030", "A"};
        for (const auto& form : document.fields(table)) {
            for (const auto& field : form.fields) {
                if (field.field.empty()) __builtin_trap();
            }
        }
        for (pugi::xml_node node : document.nodes("A")) {
            (void)document.display(node);
            (void)document.text("B", node);
        }
    } catch (const core::Error&) {
        // Refused: the expected answer to most inputs.
    }
    return 0;
}
