#include "app/declaration/etax_ledger_rows.h"

#include <array>
#include <string>
#include <utility>

#include "app/reports/report_data.h"
#include "core/yen.h"

namespace app {
namespace {

using core::Json;

struct CategoryKey {
    std::string_view category;
    std::string_view key;
};

// Two accounts share the key interest, so their amounts add up on one line. A key added here also
// needs a zero slot in the expenses map of rentalFromLedger, because addTo reads the slot as a
// number.
constexpr std::array<CategoryKey, 8> rentalExpenseKeys{{
    {"給料賃金", "wages"},
    {"貸倒金", "bad_debts"},
    {"地代家賃", "land_rent"},
    {"利子割引料", "interest"},
    {"借入金利子", "interest"},
    {"租税公課", "taxes"},
    {"損害保険料", "insurance"},
    {"修繕費", "repairs"},
}};

// An entry without a category and one with an unknown category both give nullopt, which leaves the
// fallback to the caller.
template <std::size_t N>
std::optional<std::string_view> keyOf(const std::array<CategoryKey, N>& table,
                                      const std::optional<std::string>& category) {
    if (!category) return std::nullopt;
    for (const CategoryKey& row : table)
        if (row.category == *category) return row.key;
    return std::nullopt;
}

// Thousandths as the engine's rate text: 200 -> "0.200", 1000 -> "1.000".
std::string rateText(std::int64_t perMille) {
    std::string fraction = std::to_string(perMille % 1000);
    // Pads to three digits: 50 becomes "0.050", where an unpadded remainder would read "0.50". The
    // rate must be zero or more.
    fraction.insert(0, 3 - fraction.size(), '0');
    return std::to_string(perMille / 1000) + "." + fraction;
}

// Hundredths of a percent as a JSON number: whole when it is one.
Json percentNumber(std::int64_t hundredths) {
    // 5000 gives the integer 50, 3333 gives 33.33.
    if (hundredths % 100 == 0) return hundredths / 100;
    return static_cast<double>(hundredths) / 100.0;
}

// business charge x 100 / charge, rounded half up to hundredths.
Json chargeShare(std::int64_t businessCharge, std::int64_t charge) {
    if (charge == 0) return 0;
    // Numerator and divisor are doubled so that adding one charge rounds to the nearest hundredth
    // without fractions. A charge of 3 with 2 for business gives 40003 / 6 = 6667, that is 66.67.
    // The 128-bit type keeps the product from overflowing.
    const core::Int128 numerator = static_cast<core::Int128>(businessCharge) * 20'000 + charge;
    const core::Int128 hundredths = numerator / (static_cast<core::Int128>(charge) * 2);
    return percentNumber(static_cast<std::int64_t>(hundredths));
}

void addTo(Json& totals, std::string_view key, std::int64_t amount) {
    Json& slot = totals[std::string(key)];
    slot = (core::Yen(slot.get<std::int64_t>()) + core::Yen(amount)).value();
}

Json rentalDepreciationRow(const AssetYear& row) {
    const FixedAsset& asset = row.asset;
    Json out = {{"id", asset.id},
                {"name", asset.name},
                {"cost", asset.fiscalAcquisitionCost()},
                {"acquired", core::formatDate(asset.purchaseDate)},
                {"basis", row.basis},
                {"method", row.fiscalMethod()},
                {"life", asset.life}};
    // A five-year asset has no rate key at all here, while assetFiscalDetail writes the key with
    // null.
    if (!row.fiveYear) out["rate"] = rateText(row.rate);
    out["months"] = row.months;
    out["normal"] = row.charge;
    out["special"] = 0;
    out["deductible"] = row.businessCharge;
    out["closing_book"] = row.remaining;
    out["rental_ratio"] = displayedPercentText(asset, row.year);
    return out;
}

} // namespace

// Reads the same table as the sums of rentalFromLedger, so false means exactly that the amount
// would land in misc.
bool isRentalExpenseCategory(std::string_view category) noexcept {
    for (const CategoryKey& row : rentalExpenseKeys)
        if (row.category == category) return true;
    return false;
}

// The year is written as 2026 and not passed in, so the row only suits an input of that year.
Json generalCounterparty(bool revenue, std::int64_t amount) {
    return {{"id", revenue ? "GENERAL-revenue" : "GENERAL-purchase"},
            {"year", 2026},
            {"name", revenue ? "上記以外の売上先" : "上記以外の仕入先"},
            {"address", "―"},
            {"amount", amount},
            {"general", true},
            {"actually_paid", true},
            {"eligible", true},
            {"certificate_confirmed", true},
            {"in_business_expenses", false},
            {"included_in_summary", true}};
}

// The row carries the year passed in, but the percentages are looked up for row.year, so both must
// be the same year.
Json assetFiscalDetail(const AssetYear& row, std::int64_t year) {
    const FixedAsset& asset = row.asset;
    Json out = {{"id", asset.id},
                {"year", year},
                {"ledger_reviewed", asset.confirmed},
                {"allocation_rounding", "ceil"},
                {"name", asset.name},
                {"method", row.fiscalMethod()},
                {"rate", row.fiveYear ? Json() : Json(rateText(row.rate))}};
    if (row.fiveYear) out["five_year_amortization"] = true;
    out["useful_life"] = asset.life;
    out["months"] = row.months;
    if (row.lifecycle) {
        // With conversion periods the share is worked back from the charges: 30,000 for business
        // out of 120,000 gives 25. Otherwise it is the asset's displayed percentage.
        out["business_percent"] = chargeShare(row.businessCharge, row.charge);
        out["lifecycle"] = *row.lifecycle;
    } else {
        out["business_percent"] = percentNumber(displayedPercentHundredths(asset, row.year));
        if (const auto months = assetAllocationPercents(asset, row.year)) out["allocation_months"] = *months;
    }
    out["acquired"] = core::formatDate(asset.purchaseDate);
    out["quantity"] = std::to_string(asset.quantity);
    out["cost"] = asset.fiscalAcquisitionCost();
    out["basis"] = row.basis;
    out["opening_book"] = row.opening;
    out["normal"] = row.charge;
    out["special"] = 0;
    out["closing_book"] = row.remaining;
    out["deductible"] = row.businessCharge;
    return out;
}

Json assetUseHistoryRow(const AssetYear& row) {
    Json out = {{"id", row.asset.id}, {"name", row.asset.name}, {"year", row.year}};
    // These keys are written last, so a lifecycle key named id, name or year would replace the
    // value set above.
    if (row.lifecycle && row.lifecycle->is_object())
        for (const auto& [key, value] : row.lifecycle->items()) out[key] = value;
    return out;
}

Json rentalFromLedger(Json rental, const std::vector<Entry>& rentalEntries,
                      const std::vector<const AssetYear*>& assetRows) {
    Json totals = {{"rent", 0}, {"key_premium_renewal", 0}, {"other", 0}};
    Json expenses = {{"wages", 0},  {"bad_debts", 0}, {"land_rent", 0}, {"interest", 0},
                     {"taxes", 0},  {"insurance", 0}, {"repairs", 0},   {"misc", 0}};
    bool anyExpense = false;
    for (const Entry& entry : rentalEntries) {
        if (entry.isIncome) {
            // The whole amount: a business share applies to expenses only.
            const auto key = entry.category ? rentalIncomeKey(*entry.category) : std::nullopt;
            // Income without a rental key enters no total, unlike expenses, which fall back to
            // misc.
            if (key) addTo(totals, *key, entry.amount);
        } else {
            // Records that an expense exists, not that it has an amount: one with a deductible
            // amount of 0 still gets the expenses written.
            anyExpense = true;
            addTo(expenses, keyOf(rentalExpenseKeys, entry.category).value_or("misc"),
                  deductibleEntry(entry).amount);
        }
    }
    rental["ledger_totals"] = std::move(totals);
    // Without rental expenses, whatever the dialog stored under expenses stays.
    if (anyExpense) rental["expenses"] = std::move(expenses);
    Json rows = Json::array();
    for (const AssetYear* row : assetRows) rows.push_back(rentalDepreciationRow(*row));
    rental["depreciation_rows"] = std::move(rows);
    return rental;
}

Json standInWage(std::int64_t amount) {
    return {{"id", "PREVIEW-WAGES"}, {"year", 2026}, {"name", "未入力"}, {"age", 1}, {"months", 1},
            {"salary", amount}, {"bonus", 0}, {"withholding", 0}, {"not_family_confirmed", true}};
}

// At 100 percent business use the rent, the deductible part and the single payment are all the
// same amount, so the row agrees with itself. The extra braces around the payment make it a list
// of one object.
Json standInRent(std::int64_t amount) {
    return {{"id", "PREVIEW-RENT"},
            {"year", 2026},
            {"payee", "未入力"},
            {"address", "未入力"},
            {"property", "未入力"},
            {"business_percent", 100},
            {"included_in_expenses", true},
            {"rights", 0},
            {"renewal", 0},
            {"rent", amount},
            {"deductible", amount},
            {"payments", {{{"id", "PREVIEW-RENT-PAYMENT"}, {"date", "2026-12-31"}, {"amount", amount},
                           {"actually_paid", true}}}}};
}

void blankStandIn(Json& result, std::string_view tag, std::string_view section,
                  std::optional<std::string_view> subsection, std::string_view listKey) {
    if (!result.is_object()) return;
    if (auto paper = result.find("paper_document"); paper != result.end() && paper->is_string()) {
        // The tag is matched literally, without attributes, and an element ends at the first
        // closing tag after it, so elements of the tag must not be nested.
        std::string open(1, '<');
        open.append(tag).push_back('>');
        std::string close("</");
        close.append(tag).push_back('>');
        const std::string& text = paper->get_ref<const std::string&>();
        std::string kept;
        kept.reserve(text.size());
        std::size_t from = 0;
        while (true) {
            const std::size_t start = text.find(open, from);
            const std::size_t end = start == std::string::npos ? start : text.find(close, start + open.size());
            // An opening tag without its closing tag stops the search, and its text is kept with
            // the rest.
            if (end == std::string::npos) break;
            kept.append(text, from, start - from);
            from = end + close.size();
        }
        // With the tag W, "a<W>b</W>c" leaves "ac". The document is replaced only after this copy,
        // because text refers to the string inside it.
        kept.append(text, from, std::string::npos);
        *paper = std::move(kept);
    }

    const auto normalized = result.find("normalized_input");
    if (normalized == result.end() || !normalized->is_object()) return;
    const auto part = normalized->find(section);
    if (part == normalized->end() || !part->is_object()) return;
    // The list is set even where the key was absent, but a missing section or subsection is not
    // created.
    Json* target = &*part;
    if (subsection) {
        const auto inner = part->find(*subsection);
        if (inner == part->end() || !inner->is_object()) return;
        target = &*inner;
    }
    (*target)[std::string(listKey)] = Json::array();
}

} // namespace app
