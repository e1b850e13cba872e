/*
 * Turns a year's declaration summary into text placed on the page images of the white return.
 * value() decides whether a line's figure is settled enough to show, and fields() places the ones
 * that are. layout() gives the labelled slots without needing any figures. Both read the same
 * column tables for page 1, so a row moved there moves in both.
 */
#include "app/reports/white_tax_mirror.h"

#include <utility>

#include "app/i18n/app_language.h"

namespace app {
namespace {

using L = DeclarationLine;

// y is not the top of the box: the box starts 9 above it and is 15 high, so sales at 274.5 covers
// 265.5 to 280.5.
struct WhiteTaxMirrorRow {
    L line;
    double y;
};

const std::vector<WhiteTaxMirrorRow> leftColumn{
    {L::sales, 274.5}, {L::ownUse, 300.5}, {L::otherIncome, 325.5}, {L::revenueTotal, 351.0},
    {L::openingInventory, 377.0}, {L::purchases, 402.5}, {L::purchaseSubtotal, 427.5},
    {L::closingInventory, 453.0}, {L::costOfSales, 478.0}, {L::grossResult, 504.0}, {L::wages, 529.0},
    {L::outsourcing, 554.0}, {L::depreciation, 580.0}, {L::badDebt, 605.0}, {L::rent, 630.0},
    {L::interest, 655.0}, {L::taxes, 680.0}, {L::shipping, 705.0}, {L::utilities, 730.0},
};

// The jump from 452 to 603 leaves the rows between without a field.
const std::vector<WhiteTaxMirrorRow> rightColumn{
    {L::travel, 275}, {L::communications, 300}, {L::advertising, 325}, {L::representation, 350},
    {L::insurance, 376}, {L::repairs, 402}, {L::supplies, 427}, {L::benefits, 452},
    {L::miscellaneous, 603}, {L::otherExpenseTotal, 629}, {L::expenseTotal, 654},
    {L::beforeDeduction, 680}, {L::familyDeduction, 705}, {L::incomeResult, 730},
};

} // namespace

WhiteTaxMirror::WhiteTaxMirror(DeclarationSummary summary, int year, MirrorAssetRows assetRows)
    : summary_(std::move(summary)), year_(year), assetRows_(std::move(assetRows)) {}

// An empty result means the figure is not settled yet, and fields() then leaves the place blank
// instead of printing a misleading total.
std::optional<std::int64_t> WhiteTaxMirror::value(DeclarationLine line) const {
    const bool unclassifiedIncome = summary_.unclassifiedOn(true), unclassifiedExpense = summary_.unclassifiedOn(false);
    const auto& manual = summary_.manualValues();
    // Tests that the key is present, not its amount, so a typed zero counts as confirmed.
    const auto confirmed = [&](L l) { return manual.contains(l); };
    const bool revenueKnown = !unclassifiedIncome && confirmed(L::ownUse);
    const bool purchasesKnown = !unclassifiedExpense && confirmed(L::openingInventory);
    const bool costKnown = purchasesKnown && confirmed(L::closingInventory);
    // Doubt travels down the totals: without a closing inventory, costOfSales, grossResult,
    // beforeDeduction and incomeResult stay blank, while purchaseSubtotal can still show.
    const bool grossKnown = revenueKnown && costKnown;
    const bool expensesKnown = !unclassifiedExpense && confirmed(L::depreciation) && confirmed(L::badDebt);
    const bool resultKnown = grossKnown && expensesKnown;

    bool known = true;
    switch (line) {
    case L::revenueTotal: known = revenueKnown; break;
    case L::purchaseSubtotal: known = purchasesKnown; break;
    case L::costOfSales: known = costKnown; break;
    case L::grossResult: known = grossKnown; break;
    case L::otherExpenseTotal: known = !unclassifiedExpense; break;
    case L::expenseTotal: known = expensesKnown; break;
    case L::beforeDeduction: known = resultKnown; break;
    case L::incomeResult: known = resultKnown && confirmed(L::familyDeduction); break;
    default: break;
    }
    if (!known) return std::nullopt;
    // An entry line that no entry feeds stays blank too, whatever value the summary would return
    // for it.
    if (isEntryLine(line) && !summary_.lineEntries().contains(line)) return std::nullopt;
    return summary_.value(line);
}

std::vector<MirrorField> WhiteTaxMirror::fields(int page) const {
    std::vector<MirrorField> out;
    const auto place = [&](L line, double x, double rowY, double width) {
        if (const auto v = value(line)) out.push_back({mirrorNumber(*v), x, rowY - 9, width, 15});
    };
    if (page == 1) {
        // The year within the Reiwa era, which holds from 2019 on: 2025 gives 7.
        out.push_back({std::to_string(year_ - 2018), 338, 59, 42, 18});
        for (const auto& row : leftColumn) place(row.line, 195, row.y, 151);
        for (const auto& row : rightColumn) place(row.line, 508, row.y, 154);
        return out;
    }
    place(L::sales, 617, 188, 126);
    place(L::purchases, 617, 354, 126);
    place(L::depreciation, 886, 600, 72);
    // The asset rows arrive already positioned, so they are appended without the shift of 9 that
    // place() applies.
    out.insert(out.end(), assetRows_.fields.begin(), assetRows_.fields.end());
    return out;
}

// Lists each slot whether or not its figure is known; the asset rows are not among them.
std::vector<MirrorSlot> WhiteTaxMirror::layout(int page) {
    const auto label = [](L line) { return std::string(lineInfo(line).marker) + " " + std::string(lineInfo(line).japanese); };
    std::vector<MirrorSlot> places;
    if (page == 1) {
        places.push_back({"令和", 338, 59, 42, 18});
        for (const auto& row : leftColumn) places.push_back({label(row.line), 195, row.y - 9, 151, 15});
        for (const auto& row : rightColumn) places.push_back({label(row.line), 508, row.y - 9, 154, 15});
        return places;
    }
    // These coordinates repeat the ones in fields(), so a change to either must be made in both.
    places.push_back({label(L::sales), 617, 188 - 9, 126, 15});
    places.push_back({label(L::purchases), 617, 354 - 9, 126, 15});
    places.push_back({label(L::depreciation), 886, 600 - 9, 72, 15});
    return places;
}

std::string WhiteTaxMirror::asset(int page) { return "assets/tax/shiro-espelho-" + std::to_string(page) + ".png"; }

// The page number is ignored: the stamp sits at the same spot on each page.
MirrorBox WhiteTaxMirror::stampBox(int) { return {1008, 17, 86, 90}; }

std::string WhiteTaxMirror::pdfTitle(int year) { return tr("Espelho 白色申告 · {0} · Conferência", {std::to_string(year)}); }

std::string WhiteTaxMirror::pdfName(int year) { return "shiro-espelho-" + std::to_string(year) + ".pdf"; }

std::string whiteMirrorSource() {
    return tr("Fonte: Receita Nacional do Japão (国税庁) · Modelo geral R5+ · Espelho do App Quorrelantiva");
}

std::string whiteMirrorSourceUrl() { return taxAgencyUrl("/taxes/shiraberu/shinkoku/syotoku/r07.htm"); }

} // namespace app
