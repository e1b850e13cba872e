#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/sections/etax_casualty_record.h"
#include "app/sections/etax_realty_fields.h"
#include "app/store/entry.h"
#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

// The tables of the rental section's fields.
const RealtyFields& rentalPropertyFields();
const RealtyFields& rentalInterestFields();
const RealtyFields& rentalExpenseFields();
// The label of a property's key as the return stores it ("contract_to",
// "rent_periods.1.monthly"), none for a key the property dialog lacks.
std::optional<std::string> rentalPropertyLabel(std::string_view key);
// Property kinds: the code and its label (the Japanese term in every language).
const std::vector<std::pair<std::string_view, std::string_view>>& rentalPropertyKinds();
const std::vector<SectionChoice>& rentalPropertyUses();
std::string rentalKindLabel(std::string_view code);

// What the books offer the dialog: the rental income entries of 2026, the
// expense entries that may be linked, and the assets that may be linked.
// The expenses point into the given entries (a big book has thousands of
// them), which must outlive the books: those of a rental-like account first,
// then the others, each part in the books' order.
struct RentalBooks {
    std::vector<Entry> incomeEntries;
    std::vector<const Entry*> expenseEntries;
    std::vector<FixedAsset> assets;
};
RentalBooks rentalBooks(const std::vector<Entry>& entries, const std::vector<FixedAsset>& assets);

// The rental dialog as the user fills it.
struct RentalForm {
    core::Json section;  // the opened section, its unknown keys kept
    std::vector<core::Json> properties;
    std::vector<core::Json> interestRows;
    std::vector<std::string> expenseLinks;  // ordered, without repeats
    std::vector<std::string> assetLinks;
    SectionTexts expenses;
    std::string notes;
    bool confirmed = false;
};

RentalForm rentalForm(const core::Json& extensions);
// Adds or removes an id of a link set.
void toggleRentalLink(std::vector<std::string>& links, const std::string& id, bool on);
// The typed expenses show only while no book expense is linked.
bool rentalExpensesShown(const RentalForm& form);

// The linkable expenses as the dialog lists them, narrowed by a search over
// what each line shows (any case); ticking keeps the link list's order
// without repeats, with a set beside it so that a tick never scans the list.
class RentalExpenseChoice {
public:
    RentalExpenseChoice(const RentalBooks& books, std::vector<std::string>& links);

    // Shows the expenses whose line holds every word of text.
    void search(std::string_view text);
    const std::vector<const Entry*>& shown() const { return shown_; }
    std::size_t total() const { return books_.expenseEntries.size(); }

    bool linked(const Entry& entry) const { return linked_.contains(entry.id); }
    std::size_t linkedCount() const { return links_.size(); }
    // An entry without an id cannot be linked.
    static bool linkable(const Entry& entry) { return !entry.id.empty(); }
    void link(const Entry& entry, bool on);

    // "YYYY-MM-DD · description · account" and the amount.
    static std::string title(const Entry& entry);
    static std::string amount(const Entry& entry);

private:
    const RentalBooks& books_;
    std::vector<std::string>& links_;
    std::unordered_set<std::string> linked_;
    std::vector<const Entry*> shown_;
    std::vector<std::string> folded_; // the lower-case lines, made at the first search
};

// Saves the section: the expense fields validated (problems answered,
// nothing built), the confirmation required, the section checked against
// the books by the rental calculator. Refusals are core::FormatException.
struct RentalSave {
    SectionProblems problems;
    std::optional<core::Json> section;
};
RentalSave saveRental(const RentalForm& form, const RentalBooks& books);

// One rented property, as its dialog holds it.
struct PropertyForm {
    SectionTexts texts;
    std::string kind = "apartment";
    std::string use = "residential";
    bool covered = false;
};
PropertyForm propertyForm(const core::Json* row);
struct RecordSave {
    SectionProblems problems;
    std::optional<core::Json> record;
};
RecordSave saveProperty(const PropertyForm& form, const core::Json* edited, RecordIdClock& ids);

// One lender's interest; refused unless interest ≥ deductible ≥ land part.
RecordSave saveRentalInterest(const SectionTexts& texts);

// The fixed Japanese text of the realty dialogs' error lines.
inline constexpr std::string_view kRealtyRefusalJapanese =
    "入力内容を確認してください（必須項目・金額・日付・帳簿との一致など）。";

} // namespace app
