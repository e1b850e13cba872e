#pragma once

// The steps of CombinedXmlWriter::write that have a file of their own. Each
// takes the document as the earlier steps left it and edits it in place.

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "etax_lab/xml_splice.h"

namespace etax {

class SyntheticIdentity;

// A named figure of the engine's result. One that the writer reads and the
// engine did not give is a fault of the program, not of the input.
std::int64_t engineValue(const core::Json& values, std::string_view key);
std::int64_t engineValueOr(const core::Json& values, std::string_view key, std::int64_t absent);

// What the stages read besides the document.
struct CombinedInputs {
    const core::Json& business;
    const core::Json& base;
    const core::Json& details; // the working details
    const core::Json& extra;
    const core::Json& sections; // extra's "extensions2026", or an empty map
    const core::Json& values;
    const SyntheticIdentity& identity;
    bool revision18845;
    bool revision18850;
    bool revision18852;
};

// The income and deduction items of the first sheet, then the second sheet
// rebuilt as pages right after the first sheet.
void writeDeductionItems(std::string& document, const CombinedInputs& in);
void writeSecondSheet(std::string& document, const CombinedInputs& in);

// The expense block of the business statement, the wage block behind its
// first page and the continuation pages of customers, suppliers, assets and
// use history.
void writeBusinessPages(std::string& document, const CombinedInputs& in, const core::Json& wageRows);

// The medical expense statement behind the business statement.
void writeMedicalStatement(std::string& document, const CombinedInputs& in);

// The simple loss pages and the forms of the year's asset disposals.
void writeLossAndDisposalForms(std::string& document, const CombinedInputs& in, bool fullHeader);

// The first second-sheet page, from "<KOA020-2>" through its end tag. A
// document without one gets an empty page right after the first sheet, so
// rows that belong there are never lost.
Span firstSecondSheetPage(std::string& document);

} // namespace etax
