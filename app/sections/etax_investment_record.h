#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sections/etax_casualty_record.h"
#include "app/sections/etax_rental_record.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

// One field of a row editor of the shares section.
struct InvestmentField {
    std::string_view key;
    PickedText label;
    bool whole = false;     // a whole number ≥ 0, stored as a number
    bool optional = false;  // may stay empty
    bool check = false;     // a check box
    std::vector<SectionChoice> choices = {};  // a selection when not empty
    std::optional<core::Json> fallback = std::nullopt;  // the default value
    int maxLength = 0;      // 0: no limit
};

// The four kinds of rows, each with its list key, title and fields.
struct InvestmentKind {
    std::string_view kind;     // "account", "operation", "dividend", "prior"
    std::string_view listKey;  // "accounts", "operations", "dividends", "prior_losses"
    PickedText title;
    PickedText heading;
    std::vector<InvestmentField> fields;
    core::Json fixed;          // written over the row on save
};
const std::vector<InvestmentKind>& investmentKinds();
const InvestmentKind& investmentKind(std::string_view kind);

// A row editor's working row and the texts of its text fields.
struct InvestmentRowForm {
    core::Json row;
    SectionTexts texts;
};
InvestmentRowForm investmentRowForm(const InvestmentKind& kind, const core::Json* row);
RecordSave saveInvestmentRow(const InvestmentKind& kind, const InvestmentRowForm& form, RecordIdClock& ids);

// The line of a row in its list.
std::string investmentLine(const InvestmentKind& kind, const core::Json& row);

// The whole dialog.
struct InvestmentForm {
    core::Json extensions;  // the working copy
    bool hadSection = false;
    bool confirmed = false;
    std::vector<std::vector<core::Json>> lists;  // in investmentKinds() order
};
InvestmentForm investmentForm(const core::Json& extensions);
// The changed copy with the section checked by the shares calculator; its
// refusals are core::FormatException.
core::Json saveInvestments(const InvestmentForm& form);
core::Json removeInvestments(const InvestmentForm& form);

// The record line a refusal's field names ("operations.1.quantity"): the
// kind's place in investmentKinds(), the row, and what its line says (the
// field's label and refusedFieldText). None for a field of no row.
struct InvestmentRefusedRow {
    std::size_t kind = 0;
    std::size_t row = 0;
    std::string text;
};
std::optional<InvestmentRefusedRow> investmentRefusedRow(std::string_view field);

inline constexpr std::string_view kInvestmentRefusalJapanese =
    "株式・配当の入力内容を確認してください（確認欄・口座・取引・配当・繰越損失など）。";

} // namespace app
