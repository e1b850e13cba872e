/*
 * Turns entries into the figures of the income statement and of the month-by-month table.
 * StatementEntries sorts one year's entries onto lines by side and category and sums each line;
 * DeclarationSummary adds the typed values and works out the totals on demand, each from earlier
 * lines. AnnualTable is separate: it sums the entries' full amounts by month and label. Everything
 * on the statement side relies on the enum's order, since lines are turned into array positions
 * and back by casts.
 */
#include "app/reports/report_data.h"

#include <type_traits>
#include <unordered_map>

#include "app/i18n/app_language.h"
#include "app/i18n/yen_refusal.h"
#include "app/reports/vehicle_stock.h"
#include "app/store/finance.h"
#include "core/yen.h"

namespace app {
namespace {

using L = DeclarationLine;

// Same text as the ownUse line, but that line has no side in the table, so entryLineFor cannot
// find it; place tests for this category itself.
constexpr std::string_view householdConsumption = "家事消費";

// Rows must stand in the enum's order, because lineInfo indexes by the enum's value. The fifth
// field decides how a line is fed: true by incomes, false by expenses, none by typing or by a
// formula. 小計 can appear twice because neither row has a side and so neither becomes a lookup key.
const std::array<DeclarationLineInfo, declarationLineCount> lineTable{{
    {"sales", "①", "Vendas e serviços", "売上（収入）金額", true, {}},
    {"ownUse", "②", "Mercadoria retirada para uso próprio", "家事消費", std::nullopt, {}},
    {"otherIncome", "③", "Outras receitas", "その他の収入", true, {}},
    {"revenueTotal", "④", "Total das receitas", "計", std::nullopt, "①＋②＋③"},
    {"openingInventory", "⑤", "Estoque inicial", "期首商品（製品）棚卸高", std::nullopt, {}},
    {"purchases", "⑥", "Compras para revenda ou produção", "仕入金額", false, {}},
    {"purchaseSubtotal", "⑦", "Subtotal de estoque e compras", "小計", std::nullopt, "⑤＋⑥"},
    {"closingInventory", "⑧", "Estoque final", "期末商品（製品）棚卸高", std::nullopt, {}},
    {"costOfSales", "⑨", "Custo das vendas", "差引原価", std::nullopt, "⑦－⑧"},
    {"grossResult", "⑩", "Resultado bruto", "差引金額", std::nullopt, "④－⑨"},
    {"wages", "⑪", "Salários e remunerações", "給料賃金", false, {}},
    {"outsourcing", "⑫", "Mão de obra terceirizada", "外注工賃", false, {}},
    {"depreciation", "⑬", "Depreciação", "減価償却費", std::nullopt, {}},
    {"badDebt", "⑭", "Créditos incobráveis", "貸倒金", std::nullopt, {}},
    {"rent", "⑮", "Aluguéis pagos", "地代家賃", false, {}},
    {"interest", "⑯", "Juros e descontos financeiros", "利子割引料", false, {}},
    {"taxes", "イ", "Impostos e taxas", "租税公課", false, {}},
    {"shipping", "ロ", "Embalagem e frete", "荷造運賃", false, {}},
    {"utilities", "ハ", "Água, luz e gás", "水道光熱費", false, {}},
    {"travel", "ニ", "Viagens e transporte", "旅費交通費", false, {}},
    {"communications", "ホ", "Comunicações", "通信費", false, {}},
    {"advertising", "ヘ", "Publicidade", "広告宣伝費", false, {}},
    {"representation", "ト", "Representação e recepção", "接待交際費", false, {}},
    {"insurance", "チ", "Seguro de danos", "損害保険料", false, {}},
    {"repairs", "リ", "Reparos", "修繕費", false, {}},
    {"supplies", "ヌ", "Materiais de consumo", "消耗品費", false, {}},
    {"benefits", "ル", "Benefícios a funcionários", "福利厚生費", false, {}},
    {"miscellaneous", "レ", "Despesas diversas", "雑費", false, {}},
    {"otherExpenseTotal", "⑰", "Subtotal de outras despesas", "小計", std::nullopt, "イ〜レの計"},
    {"expenseTotal", "⑱", "Total das despesas", "経費計", std::nullopt, "⑪〜⑯の計＋⑰"},
    {"beforeDeduction", "⑲", "Resultado antes da dedução", "専従者控除前の所得金額", std::nullopt, "⑩－⑱"},
    {"familyDeduction", "⑳", "Dedução de familiar colaborador", "専従者控除", std::nullopt, {}},
    {"incomeResult", "㉑", "Resultado do demonstrativo", "所得金額", std::nullopt, "⑲－⑳"},
}};

const std::array<DeclarationLine, declarationLineCount> allLines = [] {
    std::array<DeclarationLine, declarationLineCount> lines{};
    for (std::size_t i = 0; i < lines.size(); ++i) lines[i] = static_cast<DeclarationLine>(i);
    return lines;
}();

std::optional<DeclarationLine> entryLineFor(bool isIncome, std::string_view category) {
    // Built on the first call; the keys are views of the table's literals, which outlive it. The
    // side is part of the key, so 仕入金額 finds purchases for an expense and nothing for an income. A
    // label repeated on the same side would keep only its first line.
    static const std::map<std::pair<bool, std::string_view>, DeclarationLine> lookup = [] {
        std::map<std::pair<bool, std::string_view>, DeclarationLine> map;
        for (auto line : allLines)
            if (const auto& info = lineInfo(line); info.income) map.emplace(std::pair{*info.income, info.japanese}, line);
        return map;
    }();
    const auto found = lookup.find({isIncome, category});
    if (found == lookup.end()) return std::nullopt;
    return found->second;
}

} // namespace

const DeclarationLineInfo& lineInfo(DeclarationLine line) noexcept { return lineTable[static_cast<std::size_t>(line)]; }

const std::array<DeclarationLine, declarationLineCount>& declarationLines() noexcept { return allLines; }

std::optional<DeclarationLine> lineNamed(std::string_view name) noexcept {
    for (auto line : allLines)
        if (lineInfo(line).name == name) return line;
    return std::nullopt;
}

std::string lineLabel(DeclarationLine line) {
    const auto& info = lineInfo(line);
    return AppLanguage::pick(info.portuguese, info.japanese);
}

bool ReportFilter::matches(const Entry& entry) const {
    // Year and month are those of local time: an entry at 20:00 UTC on 31 December belongs to the
    // next year in Japan (UTC+9).
    const core::DateTime local = entry.date.toLocal();
    if (local.year() != year) return false;
    if (month && local.month() != *month) return false;
    if (isIncome && entry.isIncome != *isIncome) return false;
    if (activityId && entry.activityId != activityId) return false;
    if (category && entry.category != category) return false;
    return true;
}

std::int64_t totalOf(const EntryRefs& entries) {
    std::int64_t total = 0;
    for (const auto& entry : entries) total = addYen(total, entry.amount);
    return total;
}

std::int64_t totalOf(const std::vector<Entry>& entries) {
    std::int64_t total = 0;
    for (const auto& entry : entries) total = addYen(total, entry.amount);
    return total;
}

std::int64_t deductibleAmount(const Entry& entry) {
    // Incomes keep their full amount even when a share is set.
    if (entry.isIncome || !entry.businessPercent) return entry.amount;
    return refusingYenOverflow([&] {
        // Truncation drops the fraction of a yen: 1,001 at 50 percent counts as 500.
        return core::Yen(entry.amount).share(*entry.businessPercent, core::YenRounding::towardZero).value();
    });
}

Entry deductibleEntry(const Entry& entry) {
    const std::int64_t counted = deductibleAmount(entry);
    if (counted == entry.amount) return entry;
    // The copy leaves out businessPercent on purpose of the sums: its amount is already the share,
    // and carrying the percentage along would reduce it again, 1,000 at 50 percent to 500 and then
    // 250. A field added to Entry is lost on reduced entries unless it is copied here too.
    Entry copy;
    copy.description = entry.description;
    copy.isIncome = entry.isIncome;
    copy.date = entry.date;
    copy.contact = entry.contact;
    copy.category = entry.category;
    copy.activityId = entry.activityId;
    copy.id = entry.id;
    copy.usage = entry.usage;
    copy.amount = counted;
    return copy;
}

StatementEntries::StatementEntries(const std::vector<Entry>& entries, int year) : year_(year) {
    const ReportFilter inYear{year};
    // Taken from the whole list, since the stock at a year's end also depends on earlier years,
    // which the filter below removes. The end of this year is asked for as the end of the year
    // before year + 1.
    openingStock_ = entryVehicleStock(entries, endOfYearBefore(year));
    closingStock_ = entryVehicleStock(entries, endOfYearBefore(year + 1));
    // Only the year's entries are copied, once, into a list of its final size.
    std::vector<const Entry*> ofTheYear;
    for (const Entry& entry : entries)
        if (inYear.matches(entry)) ofTheYear.push_back(&entry);
    held_.reserve(ofTheYear.size());
    // held_ must be complete before place runs: the lines refer to its elements, and a later
    // reallocation would leave them dangling.
    for (const Entry* entry : ofTheYear) held_.push_back(*entry);
    place(held_);
}

StatementEntries::StatementEntries(std::vector<Entry>&& entries, int year) : year_(year), held_(std::move(entries)) {
    // Read from held_, as entries has been moved from. This must come before place, which
    // overwrites reduced expenses with copies that carry no vehicleId. Entries of other years stay
    // in held_, and place skips them.
    openingStock_ = entryVehicleStock(held_, endOfYearBefore(year));
    closingStock_ = entryVehicleStock(held_, endOfYearBefore(year + 1));
    place(held_);
}

// A null view is replaced by an empty one, so view_ can be dereferenced below.
StatementEntries::StatementEntries(std::shared_ptr<const EntryView> entries, int year)
    : year_(year), view_(entries ? std::move(entries) : std::make_shared<const EntryView>()) {
    // The stock follows the vehicles' entries alone: only those are copied.
    std::vector<Entry> vehicles;
    for (const Entry& entry : *view_)
        if (entry.vehicleId) vehicles.push_back(entry);
    openingStock_ = entryVehicleStock(vehicles, endOfYearBefore(year));
    closingStock_ = entryVehicleStock(vehicles, endOfYearBefore(year + 1));
    place(*view_);
}

// Works in two passes: the first picks each entry's line and counts the entries per line, the
// second fills lists reserved to those counts. The line sums follow, once all reductions are done.
template <class Entries>
void StatementEntries::place(Entries& entries) {
    // Entries it holds itself are reduced where they lie; a view's are copied.
    using Ref = decltype(&*std::begin(entries));
    // True when iterating gives const entries, as the shared view does; held_ gives mutable ones,
    // which may be overwritten.
    constexpr bool viewed = std::is_const_v<std::remove_pointer_t<Ref>>;
    const ReportFilter inYear{year_};
    std::vector<std::pair<std::optional<DeclarationLine>, Ref>> placed;
    placed.reserve(entries.size());
    std::array<std::size_t, declarationLineCount> counts{};
    std::size_t unclassifiedCount = 0;
    for (auto& entry : entries) {
        if (!inYear.matches(entry)) continue;
        // Such income goes to ownUse_ alone, neither on a line nor among the unclassified. An
        // expense with the same category passes this test, finds no line and ends up unclassified.
        if (entry.isIncome && entry.category == householdConsumption) {
            ownUse_ = addYen(ownUse_, entry.amount);
            continue;
        }
        const auto line = entry.category ? entryLineFor(entry.isIncome, *entry.category) : std::nullopt;
        ++(line ? counts[static_cast<std::size_t>(*line)] : unclassifiedCount);
        placed.emplace_back(line, &entry);
    }
    unclassified_.reserve(unclassifiedCount);
    for (auto line : allLines)
        if (const auto count = counts[static_cast<std::size_t>(line)]) lineEntries_[line].reserve(count);
    for (const auto& [line, entry] : placed) {
        if (!line) {
            (entry->isIncome ? unclassifiedIncome_ : unclassifiedExpense_) = true;
            // Kept with its full amount, as the reduction below applies only to entries that have
            // a line.
            unclassified_.push_back(*entry);
            continue;
        }
        // An expense with a business share counts as its reduced copy.
        if (deductibleAmount(*entry) != entry->amount) {
            if constexpr (viewed) {
                // A deque keeps references to its elements valid when more are pushed at the end;
                // a vector could move them and break the references already placed on lines.
                reduced_.push_back(deductibleEntry(*entry));
                lineEntries_[*line].push_back(reduced_.back());
                continue;
            } else {
                *entry = deductibleEntry(*entry);
            }
        }
        lineEntries_[*line].push_back(*entry);
    }
    for (const auto& [line, lineEntries] : lineEntries_) {
        // An overflowing sum is recorded as none instead of failing the construction, so the other
        // lines stay usable. The loop stops there because the next step would dereference the
        // empty value.
        std::optional<core::Yen> total = core::Yen(0);
        for (const Entry& entry : lineEntries) {
            total = total->plus(core::Yen(entry.amount));
            if (!total) break;
        }
        totals_.emplace(line, total ? std::optional(total->value()) : std::nullopt);
    }
}

std::int64_t StatementEntries::lineTotal(DeclarationLine line) const {
    const auto found = totals_.find(line);
    if (found == totals_.end()) return 0;
    // A recorded none is summed again through totalOf, so the refusal reaches whoever asks for
    // this line. The lookup cannot miss, as totals_ is built from the keys of lineEntries_.
    return found->second ? *found->second : totalOf(lineEntries_.at(line));
}

DeclarationSummary::DeclarationSummary(const std::vector<Entry>& entries, int year, const ManualValues& manual)
    : DeclarationSummary(std::make_shared<const StatementEntries>(entries, year), manual) {}

DeclarationSummary::DeclarationSummary(std::vector<Entry>&& entries, int year, const ManualValues& manual)
    : DeclarationSummary(std::make_shared<const StatementEntries>(std::move(entries), year), manual) {}

DeclarationSummary::DeclarationSummary(std::shared_ptr<const StatementEntries> entries, const ManualValues& manual)
    : entries_(std::move(entries)), manualValues_(manual) {
    const auto manualOr0 = [&](L line) { return manual.contains(line) ? manual.at(line) : 0; };
    // These three lines hold typed value plus entries' figure, so they are present even when
    // nothing was typed: 1,000 typed and 500 of household consumption give 1,500. manualValues()
    // returns these sums; passing them into another summary over the same entries would add the
    // 500 again.
    manualValues_[L::ownUse] = addYen(manualOr0(L::ownUse), entries_->ownUse());
    manualValues_[L::openingInventory] = addYen(manualOr0(L::openingInventory), entries_->openingStock());
    manualValues_[L::closingInventory] = addYen(manualOr0(L::closingInventory), entries_->closingStock());
}

std::int64_t DeclarationSummary::positions(std::size_t first, std::size_t last) const {
    std::int64_t sum = 0;
    // Both ends are included, counted from 0 in the enum's order.
    for (std::size_t i = first; i <= last; ++i) sum = addYen(sum, operand(static_cast<L>(i)));
    return sum;
}

// Totals are recomputed on each call by recursion through operand. It ends because each total uses
// only lines that stand before it. With sales 1,000, opening inventory 200, purchases 300 and
// closing inventory 100, costOfSales is 400 and grossResult 600.
std::optional<std::int64_t> DeclarationSummary::value(DeclarationLine line) const {
    if (isEntryLine(line)) return entries_->lineTotal(line);
    switch (line) {
    case L::revenueTotal: return addYen(addYen(operand(L::sales), operand(L::ownUse)), operand(L::otherIncome));
    case L::purchaseSubtotal: return addYen(operand(L::openingInventory), operand(L::purchases));
    case L::costOfSales: return subYen(operand(L::purchaseSubtotal), operand(L::closingInventory));
    case L::grossResult: return subYen(operand(L::revenueTotal), operand(L::costOfSales));
    // Positions 16 to 27 run from taxes to miscellaneous, and 10 to 15 below from wages to
    // interest. Inserting or moving a line in the enum shifts these ranges.
    case L::otherExpenseTotal: return positions(16, 27);
    case L::expenseTotal: return addYen(operand(L::otherExpenseTotal), positions(10, 15));
    case L::beforeDeduction: return subYen(operand(L::grossResult), operand(L::expenseTotal));
    case L::incomeResult: return subYen(operand(L::beforeDeduction), operand(L::familyDeduction));
    default: {
        // Only typed lines get here. A missing one answers none, so a blank can be told from a
        // typed 0, though totals count both as 0.
        const auto found = manualValues_.find(line);
        if (found == manualValues_.end()) return std::nullopt;
        return found->second;
    }
    }
}

AnnualTable::AnnualTable(const std::vector<Entry>& entries, int year,
                         const std::function<std::string(const Entry&)>& labelOf) {
    std::int64_t balance = 0;
    std::unordered_map<std::string, std::size_t> incomeRow, expenseRow;
    const auto addTo = [](LabelledAmounts& rows, std::unordered_map<std::string, std::size_t>& index, std::string label,
                          std::size_t month, std::int64_t amount) {
        // The index stores a row's position, not its address, because rows may reallocate as it
        // grows. try_emplace copies the label, which leaves it intact for the move into a new row.
        const auto [found, isNew] = index.try_emplace(label, rows.size());
        if (isNew) rows.emplace_back(std::move(label), MonthlyAmounts{});
        std::int64_t& sum = rows[found->second].second[month];
        sum = addYen(sum, amount);
    };
    for (const auto& entry : entries) {
        const core::DateTime local = entry.date.toLocal();
        const int entryYear = local.year();
        if (entryYear < year) {
            // Earlier years affect only the carried balance, and later years are left out
            // altogether. The entries may therefore come in any order, apart from the order in
            // which labels get their rows.
            balance = entry.isIncome ? addYen(balance, entry.amount) : subYen(balance, entry.amount);
        } else if (entryYear == year) {
            const auto month = static_cast<std::size_t>(local.month() - 1);
            std::int64_t& sum = (entry.isIncome ? income : expense)[month];
            sum = addYen(sum, entry.amount);
            addTo(entry.isIncome ? incomeByLabel : expenseByLabel, entry.isIncome ? incomeRow : expenseRow, labelOf(entry),
                  month, entry.amount);
        }
    }
    MonthlyAmounts result{};
    for (std::size_t month = 0; month < 12; ++month) {
        // Set before the month's result is added, so each month opens with the previous month's
        // close: 1,000 carried in, with January income 500 and expense 200, gives January 1,000
        // and 1,300, and February opens at 1,300.
        previousBalance[month] = balance;
        result[month] = subYen(income[month], expense[month]);
        balance = addYen(balance, result[month]);
        accumulatedBalance[month] = balance;
    }
    // The tables show each row's year total: one past 64 bits refuses here,
    // while the figures are worked out, not while they are drawn.
    refusingYenOverflow([&] {
        // The sums are thrown away; only their overflow check matters. Monthly amounts that each
        // fit in 64 bits can still exceed them over twelve months.
        for (const LabelledAmounts* rows : {&incomeByLabel, &expenseByLabel})
            for (const auto& row : *rows) (void)core::Yen::sum(row.second);
        for (const MonthlyAmounts* row : {&income, &expense, &result}) (void)core::Yen::sum(*row);
    });
}

} // namespace app
