#pragma once

// Documents and helpers for the tests of the 2026 form writers.

#include <pugixml.hpp>

#include <string>

#include "core/json.h"
#include "etax_lab/etax_structure.h"
#include "tests/etax_lab/xml_writer_support.h"

namespace etax::testing {

inline const SyntheticIdentity& testIdentity() {
    static const SyntheticIdentity identity = SyntheticIdentity::parse(identityInput());
    return identity;
}

// A small return: catalogue, header with some IDs, first sheet with the
// business income groups, a business statement and extra forms as given.
inline std::string returnDocument(const std::string& moreForms = "", const std::string& firstSheetExtra = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- export_ready=false -->\n<DATA><RKO0010>"
           "<CATALOG id=\"CATALOG\"></CATALOG><CONTENTS><IT><NENBUN ID=\"NENBUN\">2026</NENBUN>"
           "<NOZEISHA_NM ID=\"NOZEISHA_NM\">Sato</NOZEISHA_NM></IT>"
           "<KOA020 VR=\"23.0\" id=\"KOA020-LAB\"><KOA020-1><ABB00010><ABB00020><ABB00030>1</ABB00030></ABB00020>"
           "</ABB00010><ABB00270><ABB00280><ABB00300>5</ABB00300></ABB00280></ABB00270>" +
           firstSheetExtra +
           "<ABB00770><ABB00790>0</ABB00790></ABB00770></KOA020-1></KOA020>"
           "<KOA110 VR=\"11.0\" id=\"KOA110-LAB\"><KOA110-1><AIG00000/></KOA110-1></KOA110>" +
           moreForms + "</CONTENTS></RKO0010></DATA>";
}

inline pugi::xml_node child(pugi::xml_node node, const char* path) { return node.first_element_by_path(path); }

inline std::size_t countNamed(const pugi::xml_node& root, const char* name) {
    std::size_t n = 0;
    for (const auto& x : root.select_nodes((std::string(".//") + name).c_str())) {
        (void)x;
        ++n;
    }
    return n;
}

} // namespace etax::testing
