/*
 * Computes the figures of a four-page tax form and places them as text at fixed coordinates.
 * BlueMirrorEntries first reduces the entries to opening and closing stock, a family salary total
 * and a statement without those salaries. BlueTaxMirror joins these with the typed inputs and
 * derives profit, deduction and balance totals from them. A missing input travels as an empty
 * optional, so figures that depend on it stay blank instead of showing a wrong number. fields
 * gives the values of a page and layout names the same places, so a coordinate changed in one must
 * be changed in the other.
 */
#include "app/reports/blue_tax_mirror.h"

#include <algorithm>
#include <array>
#include <utility>

#include "app/i18n/app_language.h"
#include "app/reports/vehicle_stock.h"
#include "app/store/finance.h"
#include "core/yen.h"


namespace app {
namespace {

using L = DeclarationLine;

constexpr std::string_view familySalaryKey = "専従者給与";

// Family salaries are left out of the statement because beforeDeduction subtracts them separately.
// Kept in both, they would be deducted twice.
bool keptAsCommercial(const Entry& entry, bool withFamilySalary) {
    return entry.usage == Usage::commercial && (withFamilySalary || entry.category != familySalaryKey);
}

std::vector<Entry> commercial(const std::vector<Entry>& entries, bool withFamilySalary) {
    std::vector<Entry> out;
    for (const auto& entry : entries)
        if (keptAsCommercial(entry, withFamilySalary)) out.push_back(entry);
    return out;
}

// Adds the vehicle stock to the typed inventory, counting a missing value as 0: 300000 typed and
// 200000 of stock give 500000. Both inventory keys exist afterwards, so balanceComplete never
// finds them missing.
BlueInputs withInventory(BlueInputs inputs, const BlueMirrorEntries& entries) {
    const auto given = [&](const char* key) { return inputs.contains(key) ? inputs.at(key) : 0; };
    inputs["asset.inventory.opening"] = addYen(given("asset.inventory.opening"), entries.openingStock);
    inputs["asset.inventory.closing"] = addYen(given("asset.inventory.closing"), entries.closingStock);
    return inputs;
}

// One empty term empties the whole total: 5 and none give none, not 5. The balance totals rely on
// this to stay blank until every part is known.
std::optional<std::int64_t> sum(std::initializer_list<std::optional<std::int64_t>> terms) {
    std::int64_t total = 0;
    for (const auto& term : terms) {
        if (!term) return std::nullopt;
        total = addYen(total, *term);
    }
    return total;
}

// Counts code points, so a Japanese name is cut by characters, not bytes.
std::string shortName(const std::string& name) {
    std::vector<std::size_t> starts;
    // In UTF-8 the bytes after the first of a character have the form 10xxxxxx, so the remaining
    // bytes mark where characters start.
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80) starts.push_back(i);
    if (starts.size() <= 22) return name;
    // starts[21] is where the 22nd character begins. A name of 23 or more keeps its first 21
    // characters, and the ellipsis makes 22.
    return name.substr(0, starts[21]) + "…";
}

// Strips ASCII white space only; a full-width Japanese space at either end stays. Text made of
// nothing else becomes empty, which customerFields treats as having no name.
std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\n\r\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\n\r\f\v");
    return text.substr(first, last - first + 1);
}

} // namespace

// The key becomes part of an input name such as "asset.cash.opening", so renaming one loses values
// stored under it. The number is the row on page 4: 3 puts "bank" at 3 * 22.3 + 184 = 250.9.
// layout cuts the label at " · ", so the Japanese name must stand before it.
const std::vector<BlueAccount>& blueAssets() {
    static const std::vector<BlueAccount> accounts{
        {"cash", "現金 · Dinheiro", 0},
        {"current", "当座預金 · Conta corrente empresarial", 1},
        {"fixed", "定期預金 · Depósitos a prazo", 2},
        {"bank", "その他の預金 · Outros depósitos bancários", 3},
        {"notes", "受取手形 · Títulos a receber", 4},
        {"receivables", "売掛金 · Vendas a receber", 5},
        {"securities", "有価証券 · Títulos e valores mobiliários", 6},
        {"inventory", "棚卸資産 · Estoques", 7},
        {"prepaid", "前払金 · Adiantamentos pagos", 8},
        {"loans", "貸付金 · Empréstimos concedidos", 9},
        {"buildings", "建物 · Edificações", 10},
        {"fixtures", "建物附属設備 · Instalações de edificações", 11},
        {"machines", "機械装置 · Máquinas", 12},
        {"vehicles", "車両運搬具 · Veículos", 13},
        {"tools", "工具器具備品 · Equipamentos e ferramentas", 14},
        {"land", "土地 · Terrenos", 15},
        {"other", "その他の資産 · Outros ativos confirmados", 16},
    };
    return accounts;
}

// Some keys, such as "notes" and "loans", also occur among the assets; the "liability." prefix
// keeps their inputs apart. "allowance" has row 13, so its line is printed well below the others,
// at 473.9.
const std::vector<BlueAccount>& blueLiabilities() {
    static const std::vector<BlueAccount> accounts{
        {"notes", "支払手形 · Títulos a pagar", 0},
        {"payables", "買掛金 · Compras a pagar", 1},
        {"loans", "借入金 · Empréstimos recebidos", 2},
        {"accrued", "未払金 · Outras obrigações a pagar", 3},
        {"advances", "前受金 · Adiantamentos recebidos", 4},
        {"withheld", "預り金 · Valores retidos de terceiros", 5},
        {"other", "その他の負債 · Outras obrigações confirmadas", 6},
        {"allowance", "貸倒引当金 · Provisão para créditos incobráveis", 13},
    };
    return accounts;
}

// These are the names that input looks up without a prefix, so they must match the strings used in
// the calculations below.
const std::vector<std::pair<std::string_view, std::string_view>>& blueClosingFields() {
    static const std::vector<std::pair<std::string_view, std::string_view>> fields{
        {"familySalary", "専従者給与 · Remuneração de familiar colaborador"},
        {"reversals", "繰戻額等 · Reversões de provisões e reservas confirmadas"},
        {"allocations", "繰入額等 · Constituição de provisões e reservas confirmadas"},
        {"deduction", "青色申告特別控除額 · Dedução especial confirmada"},
    };
    return fields;
}

// Sums the commercial expenses of the year in the family salary category. It is a template so that
// a vector and an EntryView go through the same test. When no entry qualifies, familySalary is
// left as it was.
template <class Entries>
void BlueMirrorEntries::addFamilySalaries(const Entries& entries, int year) {
    const ReportFilter inYear{year};
    for (const auto& entry : entries) {
        if (entry.usage != Usage::commercial || entry.isIncome || entry.category != familySalaryKey ||
            !inYear.matches(entry))
            continue;
        const std::optional<core::Yen> sum = core::Yen(familySalary.value_or(0)).plus(core::Yen(entry.amount));
        // An overflow is remembered, not raised here, because a typed salary may make this sum
        // irrelevant. Once set, the flag stays set, and the figure restarted from 0 below means
        // nothing by itself.
        familySalaryOverflows = familySalaryOverflows || !sum;
        familySalary = sum ? sum->value() : 0;
    }
}

// The closing stock asks for the end of the year before year + 1. For 2026 the two calls pass 2026
// and 2027, so both stocks follow one rule.
BlueMirrorEntries::BlueMirrorEntries(const std::vector<Entry>& entries, int year)
    : openingStock(entryVehicleStock(entries, endOfYearBefore(year))),
      closingStock(entryVehicleStock(entries, endOfYearBefore(year + 1))),
      statement(std::make_shared<const StatementEntries>(commercial(entries, false), year)) {
    addFamilySalaries(entries, year);
}

BlueMirrorEntries::BlueMirrorEntries(std::shared_ptr<const EntryView> entries, int year)
    : openingStock(entryVehicleStock(*entries, endOfYearBefore(year))),
      closingStock(entryVehicleStock(*entries, endOfYearBefore(year + 1))) {
    addFamilySalaries(*entries, year);
    auto withoutSalaries = std::make_shared<EntryView>();
    withoutSalaries->reserve(entries->size());
    for (const Entry& entry : *entries)
        if (keptAsCommercial(entry, false)) withoutSalaries->push_back(entry);
    // Hands the source entries over to the view. This must come after the loop, which still reads
    // through entries.
    withoutSalaries->keep(std::move(entries));
    statement = std::make_shared<const StatementEntries>(std::move(withoutSalaries), year);
}

BlueTaxMirror::BlueTaxMirror(ManualValues manual, MirrorAssetRows assetRows, std::string name, BlueInputs inputs,
                             const std::vector<Entry>& entries, int year)
    : BlueTaxMirror(std::move(manual), std::move(assetRows), std::move(name), std::move(inputs),
                    std::make_shared<const BlueMirrorEntries>(entries, year)) {}

// Members are initialised in the order the class declares them, whatever the order written here.
// year_ and inputs_ read entries, so they must be declared before entries_, which moves it away.
// base_ reads entries_, manual_ and year_, so it must be declared after those three.
BlueTaxMirror::BlueTaxMirror(ManualValues manual, MirrorAssetRows assetRows, std::string name, BlueInputs inputs,
                             std::shared_ptr<const BlueMirrorEntries> entries)
    : year_(entries->statement->year()), manual_(std::move(manual)), name_(std::move(name)),
      assetRows_(std::move(assetRows)), inputs_(withInventory(std::move(inputs), *entries)), entries_(std::move(entries)),
      base_(DeclarationSummary(entries_->statement, manual_), year_) {}

// A stored 0 is an answer and a missing key is not. The calculations depend on this difference to
// tell a confirmed zero from a blank.
std::optional<std::int64_t> BlueTaxMirror::input(const std::string& key) const {
    const auto found = inputs_.find(key);
    if (found == inputs_.end()) return std::nullopt;
    return found->second;
}

// A typed value replaces the sum of the entries, even when that sum overflowed. Without one, an
// overflow goes to yenOrRefuse as an absent amount, so the 0 left by addFamilySalaries is not used
// as a figure.
std::optional<std::int64_t> BlueTaxMirror::familySalary() const {
    if (const auto typed = input("familySalary")) return typed;
    if (entries_->familySalaryOverflows) return yenOrRefuse(std::nullopt);
    return entries_->familySalary;
}

// Base profit plus reversals, less family salary, less allocations: 3000000 + 100000 - 800000 -
// 50000 gives 2250000. All four must be known, so reversals or allocations of zero have to be
// entered as 0.
std::optional<std::int64_t> BlueTaxMirror::beforeDeduction() const {
    const auto base = base_.value(L::beforeDeduction);
    const auto reversals = input("reversals"), salary = familySalary(), allocations = input("allocations");
    if (!base || !reversals || !salary || !allocations) return std::nullopt;
    return subYen(subYen(addYen(*base, *reversals), *salary), *allocations);
}

// Gives the typed deduction, held to the profit available. With 650000 typed, a profit of 400000
// gives 400000 and a loss gives 0.
std::optional<std::int64_t> BlueTaxMirror::deduction() const {
    const auto before = beforeDeduction();
    const auto p = input("deduction");
    if (!before || !p) return std::nullopt;
    // Without a separate limit, the typed amount serves as its own limit and must then be one of
    // the four steps below. 300000 alone gives none, but 300000 under a limit of 550000 is
    // accepted.
    const std::int64_t q = input("deductionLimit").value_or(*p);
    if (q != 0 && q != 100000 && q != 550000 && q != 650000) return std::nullopt;
    if (*p < 0 || *p > q) return std::nullopt;
    return std::min(*p, std::max<std::int64_t>(*before, 0));
}

// The deduction is 0 on a loss and at most the profit otherwise. The plain subtraction therefore
// cannot overflow, and a loss passes through unchanged.
std::optional<std::int64_t> BlueTaxMirror::income() const {
    const auto before = beforeDeduction(), taken = deduction();
    if (!before || !taken) return std::nullopt;
    return *before - *taken;
}

// The limit decides when it is given, even if the amount typed is smaller: 50000 under a limit of
// 650000 still needs a balance. With neither typed, the answer is no.
bool BlueTaxMirror::requiresBalance() const {
    return input("deductionLimit").value_or(input("deduction").value_or(0)) > 100000;
}

// Lists the inputs that a complete balance needs: 17 assets and 8 liabilities on two sides, plus
// three single values, 53 in all. capital has no side because the same amount is used for opening
// and closing.
std::vector<std::string> BlueTaxMirror::balanceKeys() const {
    std::vector<std::string> keys;
    for (const auto& account : blueAssets())
        for (const char* side : {".opening", ".closing"}) keys.push_back("asset." + std::string(account.key) + side);
    for (const auto& account : blueLiabilities())
        for (const char* side : {".opening", ".closing"})
            keys.push_back("liability." + std::string(account.key) + side);
    keys.insert(keys.end(), {"capital", "ownerWithdrawals", "ownerDeposits"});
    return keys;
}

bool BlueTaxMirror::balanceComplete() const {
    for (const auto& key : balanceKeys())
        if (!inputs_.contains(key)) return false;
    // The closing liabilities include the profit, so a balance with every key filled is still
    // incomplete while the profit is unknown.
    return beforeDeduction().has_value();
}

// The first missing account empties the total, and it stays empty through the remaining rounds.
std::optional<std::int64_t> BlueTaxMirror::assetTotal(std::string_view side) const {
    std::optional<std::int64_t> total = 0;
    for (const auto& account : blueAssets())
        total = sum({total, input("asset." + std::string(account.key) + "." + std::string(side))});
    // Owner withdrawals count only at closing, where page 4 has their box.
    if (side == "closing") total = sum({total, input("ownerWithdrawals")});
    return total;
}

// Starts from capital on both sides. At closing, the owner's deposits and the profit before the
// special deduction are added: capital 1000000, liabilities 200000, deposits 100000 and profit
// 500000 give 1800000.
std::optional<std::int64_t> BlueTaxMirror::liabilityTotal(std::string_view side) const {
    std::optional<std::int64_t> total = input("capital");
    for (const auto& account : blueLiabilities())
        total = sum({total, input("liability." + std::string(account.key) + "." + std::string(side))});
    if (side == "closing") total = sum({total, input("ownerDeposits"), beforeDeduction()});
    return total;
}

// Both sides must agree to the yen. Agreement at closing alone is not enough, since the opening
// totals are compared as well.
bool BlueTaxMirror::balanced() const {
    if (!balanceComplete()) return false;
    for (const char* side : {"opening", "closing"}) {
        const auto assets = assetTotal(side), liabilities = liabilityTotal(side);
        if (!assets || !liabilities || *assets != *liabilities) return false;
    }
    return true;
}

// Prints the four largest names of a line, then one amount for the rest, then the line's total. y0
// is the top of the block, from which every position is measured.
std::vector<MirrorField> BlueTaxMirror::customerFields(DeclarationLine line, double y0) const {
    std::vector<MirrorField> out;
    std::vector<std::pair<std::string, std::int64_t>> groups;
    std::int64_t others = 0;
    const auto found = summary().lineEntries().find(line);
    if (found != summary().lineEntries().end())
        for (const auto& entry : found->second) {
            // Trimming joins entries whose names differ only by surrounding spaces. Entries with
            // no name left go straight into the amount for the rest.
            const std::string name = trimmed(entry.contact.value_or(""));
            if (name.empty()) {
                others = addYen(others, entry.amount);
                continue;
            }
            auto group = std::find_if(groups.begin(), groups.end(), [&](const auto& g) { return g.first == name; });
            if (group == groups.end())
                groups.emplace_back(name, entry.amount);
            else
                group->second = addYen(group->second, entry.amount);
        }
    // Equal amounts keep the order in which their names first appeared, so the same entries give
    // the same four rows.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    for (std::size_t j = 0; j < groups.size(); ++j) {
        if (j < 4) {
            out.push_back({shortName(groups[j].first), 42, y0 - 7 + 30.0 * static_cast<double>(j), 175, 10});
            out.push_back({mirrorNumber(groups[j].second), 644, y0 + 30.0 * static_cast<double>(j) - 8, 92, 12});
        } else {
            // With names at 500, 400, 300, 200 and 100 and a nameless 50, the first four get rows
            // and the rest shows 150.
            others = addYen(others, groups[j].second);
        }
    }
    // The total printed for sales is the full revenue, so own use and other income join the rest
    // here. They are added only when both are known.
    if (line == L::sales) {
        const auto ownUse = summary().value(L::ownUse), otherIncome = base_.value(L::otherIncome);
        if (ownUse && otherIncome) others = addYen(others, addYen(*ownUse, *otherIncome));
    }
    out.push_back({mirrorNumber(others), 644, y0 + 104, 92, 12});
    if (const auto total = base_.value(line == L::sales ? L::revenueTotal : L::purchases))
        out.push_back({mirrorNumber(*total), 644, y0 + 122, 92, 12});
    return out;
}

std::vector<MirrorField> BlueTaxMirror::fields(int page) const {
    std::vector<MirrorField> out;
    // An unknown value leaves its box empty, whereas a known 0 goes through mirrorNumber like any
    // other amount.
    const auto put = [&](const std::optional<std::int64_t>& v, double x, double y, double width, double size) {
        if (v) out.push_back({mirrorNumber(*v), x, y, width, size});
    };
    // Counts years of the Reiwa era, whose first year is 2019: 2026 gives 8.
    const std::string era = std::to_string(year_ - 2018);
    switch (page) {
    case 1: {
        out.push_back({era, 370, 43, 48, 22});
        out.push_back({name_, 495, 191, 100, 11});
        struct Placed {
            L line;
            double x, row;
        };
        static const std::vector<Placed> lines{
            {L::revenueTotal, 220, 308}, {L::openingInventory, 220, 336}, {L::purchases, 220, 362},
            {L::purchaseSubtotal, 220, 388}, {L::closingInventory, 220, 414}, {L::costOfSales, 220, 441},
            {L::grossResult, 220, 467}, {L::taxes, 220, 493}, {L::shipping, 220, 520}, {L::utilities, 220, 547},
            {L::travel, 220, 573}, {L::communications, 220, 599}, {L::advertising, 220, 626},
            {L::representation, 220, 652}, {L::insurance, 220, 678}, {L::repairs, 220, 705},
            {L::supplies, 574, 308}, {L::depreciation, 574, 336}, {L::benefits, 574, 362}, {L::wages, 574, 388},
            {L::outsourcing, 574, 414}, {L::interest, 574, 441}, {L::rent, 574, 467}, {L::badDebt, 574, 493},
            {L::miscellaneous, 574, 678}, {L::expenseTotal, 574, 705}, {L::beforeDeduction, 574, 731},
        };
        // Each row number lies 8 below the top of its text. layout takes away the same 8.
        for (const auto& placed : lines) put(base_.value(placed.line), placed.x, placed.row - 8, 170, 14);
        put(input("reversals"), 930, 388 - 8, 166, 14);
        put(familySalary(), 930, 414 - 8, 166, 14);
        put(input("allocations"), 930, 520 - 8, 166, 14);
        put(beforeDeduction(), 930, 547 - 8, 166, 14);
        put(deduction(), 930, 573 - 8, 166, 14);
        put(income(), 930, 599 - 8, 166, 14);
        break;
    }
    case 2: {
        std::array<std::int64_t, 12> sales{}, purchases{};
        const auto byMonth = [&](L line, std::array<std::int64_t, 12>& months) {
            const auto found = summary().lineEntries().find(line);
            if (found == summary().lineEntries().end()) return;
            for (const auto& entry : found->second) {
                // The local month decides, so an entry close to midnight at a month's end counts
                // where the local calendar puts it. Months 1 to 12 become indices 0 to 11.
                std::int64_t& month = months[static_cast<std::size_t>(entry.date.toLocal().month() - 1)];
                month = addYen(month, entry.amount);
            }
        };
        byMonth(L::sales, sales);
        byMonth(L::purchases, purchases);
        for (std::size_t m = 0; m < 12; ++m) {
            const double y = 141 + 23.6 * static_cast<double>(m);
            // Pushed directly and not through put: a month without entries holds 0 and is still
            // printed.
            out.push_back({mirrorNumber(sales[m]), 100, y, 165, 13});
            out.push_back({mirrorNumber(purchases[m]), 294, y, 163, 13});
        }
        put(summary().value(L::ownUse), 100, 424, 165, 13);
        put(base_.value(L::otherIncome), 100, 447, 165, 13);
        put(base_.value(L::revenueTotal), 100, 472, 165, 13);
        put(base_.value(L::purchases), 294, 472, 163, 13);
        put(beforeDeduction(), 975, 624, 118, 12);
        // The form has two boxes for the deduction, and only one is filled: the upper one above
        // 100000, the lower one otherwise.
        put(deduction(), 975, requiresBalance() ? 671 : 716, 118, 12);
        put(base_.value(L::wages), 875, 255, 70, 11);
        put(familySalary(), 875, 414, 70, 11);
        break;
    }
    case 3: {
        out.insert(out.end(), assetRows_.fields.begin(), assetRows_.fields.end());
        for (auto [line, y0] : {std::pair{L::sales, 65.0}, std::pair{L::purchases, 235.0}}) {
            auto customers = customerFields(line, y0);
            out.insert(out.end(), customers.begin(), customers.end());
        }
        // Only depreciation entered by hand is printed here; a figure that base_ has from
        // elsewhere does not fill this box.
        if (manual_.contains(L::depreciation))
            out.push_back({mirrorNumber(manual_.at(L::depreciation)), 853, 632, 76, 11});
        break;
    }
    case 4: {
        out.push_back({era, 85, 53, 40, 15});
        // These two texts name the lines of the "other" accounts. Rows 16 and 6 come out at 540.8
        // and 317.8, level with the heights given here, so they must move if those rows do.
        out.push_back({"その他の資産", 67, 540, 104, 10});
        out.push_back({"その他の負債", 415, 317, 105, 10});
        const auto side = [&](const std::vector<BlueAccount>& accounts, const char* prefix, double opening,
                              double closing) {
            for (const auto& account : accounts)
                for (auto [suffix, x] : {std::pair{".opening", opening}, std::pair{".closing", closing}})
                    put(input(prefix + std::string(account.key) + suffix), x, account.row * 22.3 + 184, 84, 11);
        };
        side(blueAssets(), "asset.", 202, 318);
        side(blueLiabilities(), "liability.", 550, 667);
        // The single capital input fills the opening and the closing column, as liabilityTotal
        // also assumes.
        put(input("capital"), 550, 675, 84, 11);
        put(input("capital"), 667, 675, 84, 11);
        put(input("ownerWithdrawals"), 318, 697, 84, 11);
        put(input("ownerDeposits"), 667, 652, 84, 11);
        put(beforeDeduction(), 667, 697, 84, 11);
        put(assetTotal("opening"), 202, 719, 84, 11);
        put(assetTotal("closing"), 318, 719, 84, 11);
        put(liabilityTotal("opening"), 550, 719, 84, 11);
        put(liabilityTotal("closing"), 667, 719, 84, 11);
        break;
    }
    // Any other page number gives an empty list, not an error.
    default: break;
    }
    return out;
}

std::string BlueTaxMirror::asset(int page) { return "assets/tax/ao-espelho-" + std::to_string(page) + ".png"; }

// Page 4 has a box of its own; every other number, valid or not, gets the common one.
MirrorBox BlueTaxMirror::stampBox(int page) {
    return page == 4 ? MirrorBox{982, 17, 121, 98} : MirrorBox{1004, 17, 99, 91};
}

std::string blueMirrorSource() { return tr("Fonte: 国税庁 · Modelo geral R5+"); }

std::string BlueTaxMirror::pdfName(int year) { return "ao-espelho-" + std::to_string(year) + ".pdf"; }

} // namespace app

namespace app {

// Names the places that fields can fill, without needing any figures. It lists both deduction
// boxes on page 2 and all four customer rows on page 3, though a given statement may fill fewer.
// The rows that fields copies from assetRows_ are not listed.
std::vector<MirrorSlot> BlueTaxMirror::layout(int page) {
    using L = DeclarationLine;
    const auto label = [](L line) { return std::string(lineInfo(line).japanese); };
    std::vector<MirrorSlot> places;
    switch (page) {
    case 1: {
        places.push_back({"令和", 370, 43, 48, 22});
        places.push_back({"氏名", 495, 191, 100, 11});
        const std::vector<std::pair<L, double>> left{
            {L::revenueTotal, 308}, {L::openingInventory, 336}, {L::purchases, 362}, {L::purchaseSubtotal, 388},
            {L::closingInventory, 414}, {L::costOfSales, 441}, {L::grossResult, 467}, {L::taxes, 493},
            {L::shipping, 520}, {L::utilities, 547}, {L::travel, 573}, {L::communications, 599},
            {L::advertising, 626}, {L::representation, 652}, {L::insurance, 678}, {L::repairs, 705}};
        const std::vector<std::pair<L, double>> right{
            {L::supplies, 308}, {L::depreciation, 336}, {L::benefits, 362}, {L::wages, 388}, {L::outsourcing, 414},
            {L::interest, 441}, {L::rent, 467}, {L::badDebt, 493}, {L::miscellaneous, 678}, {L::expenseTotal, 705},
            {L::beforeDeduction, 731}};
        for (const auto& [line, row] : left) places.push_back({label(line), 220, row - 8, 170, 14});
        for (const auto& [line, row] : right) places.push_back({label(line), 574, row - 8, 170, 14});
        const std::vector<std::pair<std::string, double>> closing{
            {"繰戻額等", 388}, {"専従者給与", 414}, {"繰入額等", 520}, {"青色申告特別控除前の所得金額", 547},
            {"青色申告特別控除額", 573}, {"所得金額", 599}};
        for (const auto& [text, row] : closing) places.push_back({text, 930, row - 8, 166, 14});
        break;
    }
    case 2:
        for (int m = 1; m <= 12; ++m) {
            // m starts at 1 here and at 0 in fields, hence the subtraction. March comes out at
            // 188.2 in both.
            const double y = 141 + 23.6 * (m - 1);
            places.push_back({std::to_string(m) + "月 売上", 100, y, 165, 13});
            places.push_back({std::to_string(m) + "月 仕入", 294, y, 163, 13});
        }
        places.push_back({"家事消費", 100, 424, 165, 13});
        places.push_back({"雑収入", 100, 447, 165, 13});
        places.push_back({"計", 100, 472, 165, 13});
        places.push_back({"仕入 計", 294, 472, 163, 13});
        places.push_back({"控除前の所得金額", 975, 624, 118, 12});
        places.push_back({"特別控除額 (65万・55万)", 975, 671, 118, 12});
        places.push_back({"特別控除額 (10万)", 975, 716, 118, 12});
        places.push_back({"給料賃金", 875, 255, 70, 11});
        places.push_back({"専従者給与", 875, 414, 70, 11});
        break;
    case 3:
        for (auto [what, y0] : {std::pair{"売上先", 65.0}, std::pair{"仕入先", 235.0}}) {
            for (int j = 0; j < 4; ++j) {
                // The amount sits one unit above its name, as in customerFields. For the third
                // sales row the name is at 118 and the amount at 117.
                places.push_back({std::string(what) + " " + std::to_string(j + 1), 42, y0 - 7 + 30.0 * j, 175, 10});
                places.push_back({"金額", 644, y0 + 30.0 * j - 8, 92, 12});
            }
            places.push_back({"上記以外", 644, y0 + 104, 92, 12});
            places.push_back({"計", 644, y0 + 122, 92, 12});
        }
        places.push_back({"減価償却費", 853, 632, 76, 11});
        break;
    case 4: {
        places.push_back({"令和", 85, 53, 40, 15});
        const auto side = [&](const std::vector<BlueAccount>& accounts, double opening, double closing) {
            for (const auto& account : accounts) {
                // "現金 · Dinheiro" becomes "現金". A label without the separator would be taken
                // whole, since find then gives npos.
                const std::string name(account.label.substr(0, account.label.find(" · ")));
                places.push_back({name + " 期首", opening, account.row * 22.3 + 184, 84, 11});
                places.push_back({name + " 期末", closing, account.row * 22.3 + 184, 84, 11});
            }
        };
        side(blueAssets(), 202, 318);
        side(blueLiabilities(), 550, 667);
        places.push_back({"その他の資産", 67, 540, 104, 10});
        places.push_back({"その他の負債", 415, 317, 105, 10});
        places.push_back({"元入金 期首", 550, 675, 84, 11});
        places.push_back({"元入金 期末", 667, 675, 84, 11});
        places.push_back({"事業主貸", 318, 697, 84, 11});
        places.push_back({"事業主借", 667, 652, 84, 11});
        places.push_back({"青色申告特別控除前の所得金額", 667, 697, 84, 11});
        places.push_back({"合計 期首", 202, 719, 84, 11});
        places.push_back({"合計 期末", 318, 719, 84, 11});
        places.push_back({"合計 期首", 550, 719, 84, 11});
        places.push_back({"合計 期末", 667, 719, 84, 11});
        break;
    }
    default: break;
    }
    return places;
}

} // namespace app
