#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/json.h"
#include "etax_lab/etax_structure.h"

namespace etax {

// The complete document writer of the 2026 return and the small operations
// it builds its sections with.
class CombinedXmlWriter {
public:
    // Completes the taxpayer header from a validated complete profile: filing
    // date, kana name, postal code, address on 1 January, trade name,
    // telephone, birthday, occupation, return kind, the first-sheet header and
    // the header of every second sheet; for a business return also the
    // business statement header, activity period and rent pages. A salary-only
    // return loses the trade name and every reference to it instead.
    // FormatException when a marker it needs is absent or repeated.
    static std::string completeHeaderAndRent(std::string document, const core::Json& profile,
                                             const SyntheticIdentity& identity, bool salaryDeclaration);
};

// The element of code with the value, written over the one text-only element
// of that code; FormatException "Campo único ausente/duplicado: CODE." unless
// there is exactly one.
void replaceSingleField(std::string& document, std::string_view code, std::int64_t value);
void replaceSingleField(std::string& document, std::string_view code, std::string_view value);

// Person records: the same person has the same "birth" and "name".
bool samePerson(const core::Json& a, const core::Json& b);
bool isNonResident(const core::Json& person);        // "resident" is the boolean false
bool isEmployerPresented(const core::Json& person);  // "already_employer_presented" is true
bool isSpouseRelation(const core::Json& person);     // "relation" is "配偶者"
// An income-adjustment person who is nobody else's row: not the spouse and
// not the same person as any of the listed rows.
bool isExtraAdjustmentPerson(const core::Json& person, const core::Json& listedRows);

// Income-by-payer rows of the second sheet, copies with "income_kind" set.
core::Json businessIncomeRow(const core::Json& withholding);
core::Json salaryIncomeRow(const core::Json& salary);
bool isPensionKind(const core::Json& pension); // "public", "private" or "inherited"
// "公的年金等" for a public pension, else "雑（その他）"; an inherited one takes
// its taxable payment as gross.
core::Json pensionIncomeRow(const core::Json& pension);

// Social insurance withheld by a payer.
bool hasSocial(const core::Json& row); // "social" anything but 0
core::Json salarySocialRow(const core::Json& salary);
core::Json pensionSocialRow(const core::Json& pension);

// Sums of yen: every row's "amount", or the key over the rows.
std::int64_t amountTotal(const core::Json& rows);
std::int64_t sumOf(const core::Json& rows, std::string_view key);

// A sale or exchange of that term ("short" or "long").
bool isTransferOfTerm(const core::Json& disposal, std::string_view term);

} // namespace etax
