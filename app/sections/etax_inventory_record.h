#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sections/etax_casualty_record.h"
#include "app/sections/section_frame.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

// The record dialog of one stock loss, as the user fills it.
struct StockLossForm {
    SectionTexts texts;
    bool specifiedDisaster = false;
    bool lossInClosingInventory = false;
    bool insuranceInRevenue = false;
    bool confirmed = false;
};

const SectionFields& stockLossFields();
// The designation reference, shown under its switch.
const SectionFields& stockLossDesignationFields();
const SectionFieldMessages& stockLossMessages();
const std::vector<SectionChoice>& inventoryMethods();

// The form of a record (none: a new record); the confirmation is never ticked.
StockLossForm stockLossForm(const core::Json* record);

bool stockLossFieldShown(const StockLossForm& form, std::string_view key);
SectionProblems stockLossProblems(const StockLossForm& form);

// The record the dialog saves (a hidden control contributes nothing).
core::Json stockLossRecord(const StockLossForm& form, const std::string& id);

// Saves the form: validated (problems answered, nothing built), the
// confirmation required, the record checked by the stock loss calculator.
struct StockLossSave {
    SectionProblems problems;
    std::optional<core::Json> record;
};
StockLossSave saveStockLoss(const StockLossForm& form, const core::Json* edited, RecordIdClock& ids);

// The valuation method the list dialog starts from.
std::string inventoryMethodOf(const core::Json& copy);

// The information row of a book amount: "¥ " and its digits, or the text
// for an amount the books lack.
std::string inventoryBookAmountText(const core::Json& bookAmounts, std::string_view key);

// The section map the list dialog closes with: the losses and the review
// written into the working copy, the losses weighed against the book
// amounts and the review checked by its calculator. Refusals are
// core::FormatException.
core::Json saveInventory(const core::Json& copy, const std::vector<core::Json>& losses, const std::string& method,
                         const core::Json& bookAmounts);

inline constexpr std::string_view kInventoryRefusalJapanese = "棚卸残高、損失と補償金の計上状況を確認してください。";
inline constexpr std::string_view kStockLossRefusalJapanese = "数量、日付、原価と回収額を確認してください。";

} // namespace app
