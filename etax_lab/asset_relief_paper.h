#pragma once

#include <string>

#include "core/json.h"
#include "etax_lab/official_tree.h"

namespace etax {

class SyntheticIdentity;

// Rebuilds the catalogue of the complete return from every KOA, KOB and KOC
// form that the document holds, in document order. A form the catalogue does
// not know, a repeated id or a document without forms is refused.
std::string catalog2026(std::string document);

// The third sheet of the return (KOA020-3) for income taxed separately, in
// place of an earlier one, when the values carry separately taxed land and
// building income; otherwise the document comes back unchanged.
std::string separateThirdSheet2026(std::string document, const core::Json& sections, const core::Json& values);

// The transfer-income statements (KOC050, one per sale of land or a
// building) in place of earlier sale statements, before the share
// statements or at the end of CONTENTS, and the catalogue rebuilt. Without
// sales the document comes back unchanged.
std::string realEstateSaleForms2026(std::string document, const core::Json& sections,
                                    const SyntheticIdentity& identity);

// The relief transfer statements (KOC050, one per exchange or replacement
// relief of the year) of the printable return, in place of earlier ones, at
// the end of CONTENTS, and the catalogue rebuilt. Without reliefs the
// document comes back unchanged.
std::string reliefPaper2026(std::string document, const core::Json& sections, const SyntheticIdentity& identity);

// Removes every transfer statement (KOC050) whose id begins with the prefix.
void removeTransferStatements(std::string& document, std::string_view idPrefix);

// The content of one sheet of a transfer-income statement, nested in schema
// order; a code outside the schema refuses with "Campo do espelho ausente no
// esquema oficial.".
std::string transferSheet(const ElementMap& values);
const OfficialTree& transferStatementTree();

} // namespace etax
