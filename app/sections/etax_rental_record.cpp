/*
 * Builds and checks the rental section for 2026 from what the user typed and what the ledger
 * holds. rentalBooks picks the entries and assets on offer, rentalForm opens the stored section,
 * RentalExpenseChoice edits a link list in place, and saveRental merges the form and runs the
 * calculator over a copy joined with the ledger. Properties and interest rows have save functions
 * of their own, and their JSON rows travel in the main form until it is saved. Input problems come
 * back by key, refusals as exceptions.
 */
#include "app/sections/etax_rental_record.h"

#include <algorithm>

#include "app/declaration/etax_ledger_rows.h"
#include "app/i18n/formats.h"
#include "app/i18n/refusal.h"
#include "app/shell/record_ids.h"
#include "core/text.h"
#include "etax_lab/rental_2026.h"

namespace app {

namespace {

using V = RealtyValue;

// Anything but a stored boolean true counts as false, be it a missing key, null, 1 or the text
// "true".
bool flagOf(const core::Json& map, const char* key) {
    const auto found = map.find(key);
    return found != map.end() && found->is_boolean() && found->get<bool>();
}

// Keeps the stored order and drops later repeats: a, b, a gives a, b. A value that is not a string
// is taken as its JSON text, so the number 12 becomes the id "12". A missing key or a non-array
// gives no links.
std::vector<std::string> linkSet(const core::Json& section, const char* key) {
    std::vector<std::string> links;
    const auto found = section.find(key);
    if (found == section.end() || !found->is_array()) return links;
    for (const core::Json& value : *found) {
        const std::string id = value.is_string() ? value.get<std::string>() : value.dump();
        if (std::find(links.begin(), links.end(), id) == links.end()) links.push_back(id);
    }
    return links;
}

// The local date decides the year: 20:00 UTC on 31 December 2026 is already 2027 in a zone nine
// hours ahead.
bool in2026(const core::DateTime& date) { return date.toLocal().year() == 2026; }

// Flat names for two periods that are stored nested in rent_periods: propertyForm spreads them out
// and saveProperty gathers them again. The second period is optional, as the rent may not change
// during the year.
const RealtyFields& rentPeriodFields() {
    static const RealtyFields fields = {
        {"monthly1", {"Aluguel mensal (¥)", "月額賃貸料（円）"}, V::yen},
        {"months1", {"Meses de 2026 com esse valor", "その月額の月数"}, V::count},
        {"until_month", {"Se houve reajuste: último mês do 1º valor (1–11; opcional)", "改定がある場合：最初の月額の最終月（任意）"}, V::count, true},
        {"monthly2", {"Novo aluguel mensal após reajuste (¥; opcional)", "改定後の月額（円。任意）"}, V::yen, true},
        {"months2", {"Meses com o novo valor (opcional)", "改定後の月数（任意）"}, V::count, true},
    };
    return fields;
}

} // namespace

const RealtyFields& rentalPropertyFields() {
    // Built once, on the first call. The pieces are joined so that the rent periods stand between
    // units and key_money.
    static const RealtyFields fields = [] {
        RealtyFields all = {
            {"address", {"Endereço do imóvel", "不動産の所在地"}},
            {"tenant_name", {"Nome do locatário", "賃借人の氏名"}, V::text, false, "tenant"},
            {"tenant_address", {"Endereço do locatário", "賃借人の住所"}},
            {"contract_from", {"Contrato desde AAAA-MM", "賃貸契約期間（自）YYYY-MM"}},
            {"contract_to", {"Contrato até AAAA-MM", "賃貸契約期間（至）YYYY-MM"}},
            {"area_m2", {"Área locada m² (opcional)", "貸付面積㎡（任意）"}, V::text, true},
            {"units", {"Unidades/contratos (opcional; padrão 1)", "戸数・契約件数（任意。既定1）"}, V::count, true},
        };
        for (const RealtyField& period : rentPeriodFields()) all.push_back(period);
        for (RealtyField field : RealtyFields{
                 {"key_money", {"Luvas/礼金 (¥; nenhum: 0)", "礼金（円。なしは0）"}, V::yen},
                 {"premium", {"Direito de locação/権利金 (¥; nenhum: 0)", "権利金（円。なしは0）"}, V::yen},
                 {"renewal", {"Renovação (¥; nenhum: 0)", "更新料（円。なしは0）"}, V::yen},
                 {"other_income", {"Transferência de titularidade e outras (¥; nenhum: 0)", "名義書換料その他（円。なしは0）"}, V::yen},
                 {"deposit_balance", {"Caução/敷金 em 31/12 (¥; nenhum: 0)", "保証金・敷金の期末残高（円。なしは0）"}, V::yen},
             }) {
            all.push_back(field);
        }
        return all;
    }();
    return fields;
}

// interest, deductible and land_portion must stay required, because saveRentalInterest reads all
// three as numbers without testing whether they are there.
const RealtyFields& rentalInterestFields() {
    static const RealtyFields fields = {
        {"payee_name", {"Credor", "支払先の氏名"}, V::text, false, "supplier"},
        {"payee_address", {"Endereço do credor", "支払先の住所"}},
        {"balance", {"Saldo do empréstimo em 31/12 (¥; opcional)", "期末現在の借入金等の金額（円。任意）"}, V::yen, true},
        {"interest", {"Juros pagos em 2026 (¥)", "本年中の借入金利子（円）"}, V::yen},
        {"deductible", {"Parte dedutível da locação (¥)", "左のうち必要経費算入額（円）"}, V::yen},
        {"land_portion", {"Parte dos juros relativa à compra de TERRENO (¥; nenhuma: 0)", "うち土地等を取得するための負債の利子（円。なしは0）"}, V::yen},
    };
    return fields;
}

// The path "rent_periods.1.monthly" gives the label of monthly2; a key outside the four pairs is
// looked up as it stands.
std::optional<std::string> rentalPropertyLabel(std::string_view key) {
    // The dialog shows the two rent periods as numbered fields.
    for (const auto& [stored, shown] : {std::pair<std::string_view, std::string_view>{"rent_periods.0.monthly", "monthly1"},
                                        {"rent_periods.0.months", "months1"},
                                        {"rent_periods.1.monthly", "monthly2"},
                                        {"rent_periods.1.months", "months2"}}) {
        if (key == stored) return realtyLabel(rentalPropertyFields(), shown);
    }
    return realtyLabel(rentalPropertyFields(), key);
}

// Every field is optional, so a blank one is no problem and simply leaves its key out of the
// stored expenses.
const RealtyFields& rentalExpenseFields() {
    static const RealtyFields fields = {
        {"taxes", {"Impostos e taxas (¥)", "租税公課（円）"}, V::yen, true},
        {"insurance", {"Seguro (¥)", "損害保険料（円）"}, V::yen, true},
        {"repairs", {"Reparos (¥)", "修繕費（円）"}, V::yen, true},
        {"interest", {"Juros de empréstimos (¥)", "借入金利子（円）"}, V::yen, true},
        {"land_rent", {"Aluguel de terreno pago (¥)", "地代家賃（円）"}, V::yen, true},
        {"wages", {"Salários (¥)", "給料賃金（円）"}, V::yen, true},
        {"bad_debts", {"Créditos incobráveis (¥)", "貸倒金（円）"}, V::yen, true},
        {"misc", {"Despesas diversas (¥)", "雑費（円）"}, V::yen, true},
    };
    return fields;
}

const std::vector<std::pair<std::string_view, std::string_view>>& rentalPropertyKinds() {
    static const std::vector<std::pair<std::string_view, std::string_view>> kinds = {
        {"house", "貸家"}, {"apartment", "アパート"}, {"room", "貸間"},
        {"land", "貸地"},  {"parking", "駐車場"},     {"other", "その他"},
    };
    return kinds;
}

const std::vector<SectionChoice>& rentalPropertyUses() {
    static const std::vector<SectionChoice> uses = {
        {"residential", {"Residencial", "住宅用"}},
        {"non_residential", {"Não residencial (loja, escritório…)", "住宅用以外"}},
    };
    return uses;
}

// An unknown code gives an empty text.
std::string rentalKindLabel(std::string_view code) {
    for (const auto& [kind, label] : rentalPropertyKinds()) {
        if (kind == code) return std::string(label);
    }
    return {};
}

// Only commercial entries of 2026 count. Income outside the rental categories is dropped, while an
// expense outside them, or without a category, is still offered after the rental ones. Income is
// copied but expenses are addresses of elements of entries, so that vector must not grow or be
// reordered while the books are in use.
RentalBooks rentalBooks(const std::vector<Entry>& entries, const std::vector<FixedAsset>& assets) {
    RentalBooks books;
    std::vector<const Entry*> others;
    for (const Entry& entry : entries) {
        if (entry.usage != Usage::commercial || !in2026(entry.date)) continue;
        if (entry.isIncome) {
            if (entry.category && isRentalIncomeCategory(*entry.category)) books.incomeEntries.push_back(entry);
        } else if (entry.category && isRentalExpenseCategory(*entry.category)) {
            books.expenseEntries.push_back(&entry);
        } else {
            others.push_back(&entry);
        }
    }
    books.expenseEntries.insert(books.expenseEntries.end(), others.begin(), others.end());
    for (const FixedAsset& asset : assets) {
        // An asset disposed of in 2025 is left out; one disposed of during 2026 stays, as it was
        // still held in that year.
        if (!asset.disposalDate || static_cast<int>(asset.disposalDate->year()) >= 2026) books.assets.push_back(asset);
    }
    return books;
}

// A missing or malformed rental section opens as an empty one. The whole section is kept in the
// form because saveRental starts from it, which is how keys without a form field survive a save.
RentalForm rentalForm(const core::Json& extensions) {
    RentalForm form;
    const core::Json copy = sectionWorkingCopy(extensions);
    const auto stored = copy.find("rental");
    form.section = stored != copy.end() && stored->is_object() ? *stored : core::Json::object();
    form.section["year"] = 2026;
    form.properties = sectionRecords(form.section, "properties");
    form.interestRows = sectionRecords(form.section, "interest_rows");
    form.expenseLinks = linkSet(form.section, "expense_entry_ids");
    form.assetLinks = linkSet(form.section, "asset_ids");
    const auto expenses = form.section.find("expenses");
    form.expenses = realtyTexts(rentalExpenseFields(), expenses != form.section.end() && expenses->is_object()
                                                           ? *expenses
                                                           : core::Json::object());
    form.notes = recordText(form.section, "notes");
    // One confirmation stands for both stored statements, so both must be true; saveRental writes
    // them together.
    form.confirmed = flagOf(form.section, "documents_confirmed") && flagOf(form.section, "not_in_business_income");
    return form;
}

// Adding an id that is present or removing one that is absent changes nothing. New ids go to the
// end.
void toggleRentalLink(std::vector<std::string>& links, const std::string& id, bool on) {
    const auto found = std::find(links.begin(), links.end(), id);
    if (on && found == links.end()) links.push_back(id);
    if (!on && found != links.end()) links.erase(found);
}

bool rentalExpensesShown(const RentalForm& form) { return form.expenseLinks.empty(); }

// linked_ mirrors links and shown_ starts as the full list. The list must not be changed elsewhere
// while this object lives, or the set and the list would disagree. Ids in links that match no
// offered expense stay there and are counted by linkedCount.
RentalExpenseChoice::RentalExpenseChoice(const RentalBooks& books, std::vector<std::string>& links)
    : books_(books), links_(links), linked_(links.begin(), links.end()), shown_(books.expenseEntries) {}

// The words may stand in any order and match parts of a line: "seguro 2026-03" finds a line dated
// 2026-03-15 and described as Seguro. Blank text narrows nothing and brings back the full list.
void RentalExpenseChoice::search(std::string_view text) {
    const std::vector<std::string> words = core::split(core::toLowerUnicode(core::trim(text)), " ");
    // Lower-casing is done once and kept for later searches. folded_[i] belongs to
    // expenseEntries[i], so the books' list must not change after the first search.
    if (folded_.empty() && !books_.expenseEntries.empty()) {
        folded_.reserve(books_.expenseEntries.size());
        for (const Entry* entry : books_.expenseEntries)
            folded_.push_back(core::toLowerUnicode(title(*entry) + " " + amount(*entry)));
    }
    shown_.clear();
    for (std::size_t i = 0; i < books_.expenseEntries.size(); ++i) {
        const bool all = std::all_of(words.begin(), words.end(), [&](const std::string& word) {
            return word.empty() || folded_[i].find(word) != std::string::npos;
        });
        if (all) shown_.push_back(books_.expenseEntries[i]);
    }
}

void RentalExpenseChoice::link(const Entry& entry, bool on) {
    // Past this test the state really changes, so a repeated tick cannot add an id twice.
    if (!linkable(entry) || linked(entry) == on) return;
    if (on) {
        linked_.insert(entry.id);
        links_.push_back(entry.id);
    } else {
        linked_.erase(entry.id);
        // find cannot miss as long as the set and the list hold the same ids; erasing at end()
        // would be undefined.
        links_.erase(std::find(links_.begin(), links_.end(), entry.id));
    }
}

// search matches against this text, so a change here also changes what a search finds.
std::string RentalExpenseChoice::title(const Entry& entry) {
    return core::formatDate(entry.date.toLocal().date()) + " · " + entry.description + " · " + entry.category.value_or("");
}

std::string RentalExpenseChoice::amount(const Entry& entry) { return yen(entry.amount); }

// The typed expenses are judged first, then the confirmation, then the whole section by the
// calculator. form is const and the section is a copy, so the form can be corrected and saved
// again after a refusal.
RentalSave saveRental(const RentalForm& form, const RentalBooks& books) {
    RentalSave save;
    if (rentalExpensesShown(form)) save.problems = realtyProblems(rentalExpenseFields(), form.expenses);
    if (!save.problems.empty()) return save;
    if (!form.confirmed) {
        throw Refusal("Confirme os comprovantes e a separação do negócio.");
    }
    core::Json section = form.section;
    section["year"] = 2026;
    section["documents_confirmed"] = true;
    section["not_in_business_income"] = true;
    section["properties"] = core::Json(form.properties);
    section["interest_rows"] = core::Json(form.interestRows);
    section["expense_entry_ids"] = core::Json(form.expenseLinks);
    section["asset_ids"] = core::Json(form.assetLinks);
    const std::string notes = core::trim(form.notes);
    // The section starts from the opened one, so blank notes must remove the key or the old note
    // would remain.
    if (notes.empty()) section.erase("notes");
    else section["notes"] = notes;
    // Written while hidden too: the group then gives back what it opened with.
    core::Json expenses = core::Json::object();
    // Hidden fields skipped the check at the top, so a bad amount left in one of them surfaces
    // here as a Refusal.
    writeRealty(rentalExpenseFields(), form.expenses, expenses);
    section["expenses"] = std::move(expenses);

    // Rental income takes part without being linked, an expense only if its id is. A link that
    // matches no offered expense stays in the section but adds nothing here.
    std::vector<Entry> used = books.incomeEntries;
    const std::unordered_set<std::string> linked(form.expenseLinks.begin(), form.expenseLinks.end());
    for (const Entry* entry : books.expenseEntries) {
        if (!entry->id.empty() && linked.contains(entry->id)) used.push_back(*entry);
    }
    // The ledger's entries are joined to a separate copy, so the section that is returned keeps
    // links and typed amounts, not figures drawn from the books.
    const core::Json checked = rentalFromLedger(core::Json::parse(section.dump()), used, {});
    etax::rentalIncome2026(checked);
    save.section = std::move(section);
    return save;
}

// Spreads the stored periods into flat fields before the texts are read. Periods of 80000 for 6
// months until month 6 and 85000 for 6 months become monthly1 80000, months1 6, until_month 6,
// monthly2 85000 and months2 6. A null row gives the defaults of PropertyForm.
PropertyForm propertyForm(const core::Json* row) {
    PropertyForm form;
    core::Json values = row && row->is_object() ? *row : core::Json::object();
    // A copy: adding the period fields to values moves its members.
    const core::Json periods = values.contains("rent_periods") ? values["rent_periods"] : core::Json();
    if (periods.is_array()) {
        if (!periods.empty() && periods[0].is_object()) {
            const core::Json& first = periods[0];
            for (const auto& [field, key] : {std::pair{"monthly1", "monthly"}, {"months1", "months"}, {"until_month", "until_month"}}) {
                // A key the period lacks is skipped, so its field opens blank.
                if (first.contains(key)) values[field] = first[key];
            }
        }
        if (periods.size() >= 2 && periods[1].is_object()) {
            const core::Json& second = periods[1];
            if (second.contains("monthly")) values["monthly2"] = second["monthly"];
            if (second.contains("months")) values["months2"] = second["months"];
        }
    }
    form.texts = realtyTexts(rentalPropertyFields(), values);
    if (const std::string kind = recordText(values, "kind"); !kind.empty()) form.kind = kind;
    if (const std::string use = recordText(values, "use"); !use.empty()) form.use = use;
    form.covered = flagOf(values, "covered");
    return form;
}

// The texts first go into a flat object, from which the record is built key by key; that way names
// such as monthly1 never reach the stored property. Only the id is taken from the edited row.
RecordSave saveProperty(const PropertyForm& form, const core::Json* edited, RecordIdClock& ids) {
    RecordSave save;
    save.problems = realtyProblems(rentalPropertyFields(), form.texts);
    if (!save.problems.empty()) return save;
    core::Json written = core::Json::object();
    writeRealty(rentalPropertyFields(), form.texts, written);
    core::Json record = core::Json::object();
    const std::string keptId = edited ? recordText(*edited, "id") : std::string();
    record["id"] = keptId.empty() ? ids.next("PROP") : keptId;
    record["kind"] = form.kind;
    record["use"] = form.use;
    // Left out for other kinds, so a tick made before the kind was changed is not stored.
    if (form.kind == "parking") record["covered"] = form.covered;
    for (const char* key : {"address", "tenant_name", "tenant_address", "contract_from", "contract_to", "area_m2", "units",
                            "key_money", "premium", "renewal", "other_income", "deposit_balance"}) {
        if (written.contains(key)) record[key] = written[key];
    }
    core::Json periods = core::Json::array();
    // Both values are required fields, so they are in written by now.
    core::Json first = {{"monthly", written["monthly1"]}, {"months", written["months1"]}};
    if (written.contains("until_month")) first["until_month"] = written["until_month"];
    periods.push_back(std::move(first));
    // The second period exists only if monthly2 is filled in. With 85000 there and months2 blank,
    // it is written as 85000 for 0 months and goes before the calculator like that.
    if (written.contains("monthly2")) {
        periods.push_back({{"monthly", written["monthly2"]}, {"months", written.value("months2", core::Json(0))}});
    }
    record["rent_periods"] = std::move(periods);
    // A minimal section around this one property lets the calculator refuse it while its dialog is
    // being saved, before the full section is. The confirmations here serve the trial alone; only
    // record is returned.
    const core::Json trial = {{"year", 2026},
                              {"documents_confirmed", true},
                              {"not_in_business_income", true},
                              {"properties", core::Json::array({record})},
                              {"expenses", core::Json::object()}};
    etax::rentalIncome2026(trial);
    save.record = std::move(record);
    return save;
}

// The amounts must nest: 300000 paid, 240000 deductible and 100000 for land pass, while 250000 for
// land is refused because it exceeds the deductible part. Equal amounts pass.
RecordSave saveRentalInterest(const SectionTexts& texts) {
    RecordSave save;
    save.problems = realtyProblems(rentalInterestFields(), texts);
    if (!save.problems.empty()) return save;
    core::Json record = core::Json::object();
    writeRealty(rentalInterestFields(), texts, record);
    // The three fields are required and have been parsed, so each key holds an integer here.
    const std::int64_t interest = record["interest"].get<std::int64_t>();
    const std::int64_t deductible = record["deductible"].get<std::int64_t>();
    const std::int64_t land = record["land_portion"].get<std::int64_t>();
    // Saying why: the section would refuse the row later in any case.
    if (!(interest >= deductible && deductible >= land)) {
        throw Refusal("Juros: parcela dedutível ou de terreno superior aos juros pagos.");
    }
    save.record = std::move(record);
    return save;
}

} // namespace app
