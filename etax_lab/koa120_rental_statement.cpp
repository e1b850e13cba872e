/*
 * Builds the KOA220 rental statement and puts it in the place of the KOA130 form of an already
 * written document; it also builds the balance sheet that both KOA210 and KOA220 use. Input rows
 * become maps from element code to finished XML, and aoiroTree nests each map in the official
 * order, so the order of the put calls does not shape the output. The sheets are collected in one
 * string, in page order, before the document is touched. A refused amount or an unbalanced sheet
 * therefore ends the run with an exception and no half-replaced form.
 */
#include <algorithm>

#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/form_text.h"
#include "etax_lab/koa120_xml_writer.h"
#include "etax_lab/rental_2026.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"

namespace etax {

namespace {

using core::Json;

// Rows that one KOA220-2 sheet takes; 16 properties give two sheets, of 15 and 1.
constexpr std::size_t propertiesPerSheet = 15;
// Rows that one KOA220-3 sheet takes; 14 assets give two sheets, of 13 and 1.
constexpr std::size_t depreciationPerSheet = 13;

std::vector<Json> rowsOf(const Json& list) {
    const Json checked = records(list);
    return {checked.begin(), checked.end()};
}

void put(ElementMap& m, std::string_view code, const Json& value) { m.set(code, valueField(code, value)); }
void putAmount(ElementMap& m, std::string_view code, std::int64_t value) { m.set(code, field(code, value)); }

// For figures that must exist: a missing or non-integer entry raises a TypeError carrying the key,
// where rentalAmountOr0 lets null pass as 0.
std::int64_t integerAt(const Json& map, const char* key) {
    const auto n = core::asInt64(valueAt(map, key));
    if (!n) throw core::TypeError(key);
    return *n;
}

// Null means that nothing was received and is printed as 0; any other content has to pass yen.
std::int64_t rentalAmountOr0(const Json& row, const char* key) {
    const Json& v = valueAt(row, key);
    return v.is_null() ? 0 : yen(v);
}

// An unlisted kind is a StateError, not a fallback to "その他", which has to be asked for as "other".
std::string_view rentalKindLabel(const Json& kind) {
    static constexpr std::pair<std::string_view, std::string_view> labels[] = {
        {"house", "貸家"}, {"apartment", "アパート"}, {"room", "貸間"},
        {"land", "貸地"},  {"parking", "駐車場"},     {"other", "その他"}};
    for (const auto& [key, label] : labels) {
        if (kind == key) return label;
    }
    throw core::StateError("property kind");
}

// Turns one property into an ANF00340 row. Optional receipts such as key money are printed as 0
// when null, while the area box is left out unless the area is given as text.
std::string propertyRow(const Json& row) {
    ElementMap f;
    put(f, "ANF00350", std::string(rentalKindLabel(valueAt(row, "kind"))));
    put(f, "ANF00355", std::string(valueAt(row, "use") == "residential" ? "住宅用" : "住宅用以外"));
    put(f, "ANF00360", row.at("address"));
    put(f, "ANF00380", row.at("tenant_address"));
    put(f, "ANF00390", row.at("tenant_name"));
    // Contract months come as year and month, and "-01" completes them to a date that can be
    // converted. The day never shows, because aoiroDateTypes gives ANF00410 and ANF00420 a year
    // and month type.
    f.set("ANF00410", aoiroDate("ANF00410", row.at("contract_from").get<std::string>() + "-01"));
    f.set("ANF00420", aoiroDate("ANF00420", row.at("contract_to").get<std::string>() + "-01"));
    if (valueAt(row, "area_m2").is_string()) put(f, "ANF00430", row.at("area_m2"));
    const Json periods = records(valueAt(row, "rent_periods"));
    put(f, "ANF00470", periods.at(0).at("monthly"));
    // With a single period just the monthly rent is printed. With two, the first one's last month
    // sets both labels: until_month 6 gives "6月分まで" and "7月分から", and the second rent goes to
    // ANF00490.
    if (periods.size() == 2) {
        const std::int64_t until = integerAt(periods.at(0), "until_month");
        put(f, "ANF00460", std::to_string(until) + "月分まで");
        put(f, "ANF00480", std::to_string(until + 1) + "月分から");
        put(f, "ANF00490", periods.at(1).at("monthly"));
    }
    put(f, "ANF00500", row.at("annual_rent"));
    putAmount(f, "ANF00510", rentalAmountOr0(row, "key_money"));
    putAmount(f, "ANF00520", rentalAmountOr0(row, "premium"));
    putAmount(f, "ANF00530", rentalAmountOr0(row, "renewal"));
    putAmount(f, "ANF00540", rentalAmountOr0(row, "other_income"));
    putAmount(f, "ANF00550", rentalAmountOr0(row, "deposit_balance"));
    return aoiroTree("KOA220-2", f, "ANF00340");
}

// Builds one ANF00780 element for a rental worker. The age is computed from the birth date as of
// the end of 2026, and ANF00860 is salary plus bonus, so 1,000,000 and 200,000 print 1,200,000.
std::string rentalWorkerRow(const Json& row) {
    ElementMap f;
    put(f, "ANF00790", row.at("name"));
    put(f, "ANF00800", row.at("relation"));
    const Json& birth = valueAt(row, "birth");
    if (!birth.is_string()) throw core::TypeError("birth");
    putAmount(f, "ANF00810", ageAtEndOf2026(dateOnly(birth, "birth")));
    put(f, "ANF00820", row.at("months"));
    put(f, "ANF00840", row.at("salary"));
    put(f, "ANF00850", row.at("bonus"));
    putAmount(f, "ANF00860", addMoney(yen(valueAt(row, "salary")), yen(valueAt(row, "bonus"))));
    put(f, "ANF00870", row.at("withholding"));
    return aoiroTree("KOA220-2", f, "ANF00780");
}

// Turns one depreciation row into an ANF00890 element. Quantity, life, rate and rental ratio are
// left out when the row has no usable entry, whereas names, amounts and months are written
// unconditionally. ANF01040 is the sum of the normal and special amounts.
std::string depreciationRow(const Json& row) {
    ElementMap f;
    put(f, "ANF00900", row.at("name"));
    if (!valueAt(row, "quantity").is_null()) put(f, "ANF00910", row.at("quantity"));
    // The acquisition date is optional on a depreciation row: absent or blank, the box stays empty.
    const Json& acquired = valueAt(row, "acquired");
    if (!acquired.is_null()) {
        if (!acquired.is_string()) throw core::TypeError("acquired");
        if (!core::trim(acquired.get<std::string>()).empty())
            f.set("ANF00920", aoiroDate("ANF00920", acquired.get<std::string>()));
    }
    put(f, "ANF00930", row.at("cost"));
    put(f, "ANF00940", row.at("basis"));
    put(f, "ANF00950", row.at("method"));
    // Life is printed just when it is an integer, so another kind of entry leaves the box empty
    // without refusing the row.
    if (core::isInteger(valueAt(row, "life"))) put(f, "ANF00960", row.at("life"));
    if (!valueAt(row, "rate").is_null()) put(f, "ANF00980", row.at("rate"));
    put(f, "ANF01010", row.at("months"));
    put(f, "ANF01020", row.at("normal"));
    put(f, "ANF01030", row.at("special"));
    putAmount(f, "ANF01040", addMoney(yen(valueAt(row, "normal")), yen(valueAt(row, "special"))));
    if (valueAt(row, "rental_ratio").is_string()) put(f, "ANF01050", row.at("rental_ratio"));
    put(f, "ANF01060", row.at("deductible"));
    put(f, "ANF01070", row.at("closing_book"));
    return aoiroTree("KOA220-3", f, "ANF00890");
}

template <class Build>
std::string joined(const std::vector<Json>& rows, Build build) {
    std::string out;
    for (const Json& row : rows) out += build(row);
    return out;
}

// The key an account is filed under on the sheet.
std::string filedKey(const std::string& key, bool liabilities) {
    // "loans" exists on both sides of the sheet: among the assets it keeps its name, among the
    // liabilities it becomes "borrowings". Without the side flag a debt would be filed under the
    // asset account.
    if (liabilities && key == "loans") return "borrowings";
    if (key == "accounts_payable") return "payables";
    return key;
}

} // namespace

// Fills sheet 4 of the given form from the opening and closing balances and returns it wrapped.
// Opening must satisfy assets = liabilities + capital; closing must satisfy assets = liabilities +
// capital + income. For example, closing assets of 1,000 pass with liabilities of 300, capital of
// 500 and income of 200.
std::string aoiroBalanceSheet(std::string_view form, const Json& balance, std::int64_t income) {
    const auto& accounts = balanceAccountCodes(form);
    const BalanceSheetCodes& codes = balanceSheetCodes(form);
    const std::string sheet = std::string(form) + "-4";
    ElementMap placed;
    // The totals start again at 0 for each date, while placed gathers the codes of both dates for
    // a single sheet.
    for (const bool closing : {false, true}) {
        const Json side = record(valueAt(balance, closing ? "closing" : "opening"));
        std::int64_t assetTotal = 0;
        std::int64_t claimTotal = 0;
        for (const bool liabilities : {false, true}) {
            const Json part = objectMap(valueAt(side, liabilities ? "liabilities" : "assets"), "expanded");
            std::vector<std::string> filed;
            for (const auto& item : part.items()) {
                const std::string key = filedKey(item.key(), liabilities);
                const std::int64_t amount = yen(item.value());
                // Two names for one account would leave one amount off the sheet.
                require(std::find(filed.begin(), filed.end(), key) == filed.end(),
                        "Conta de balanço informada duas vezes sob nomes diferentes: " + key + ".");
                filed.push_back(key);
                if (liabilities) {
                    claimTotal = addMoney(claimTotal, amount);
                } else {
                    assetTotal = addMoney(assetTotal, amount);
                }
                const auto account = std::find_if(accounts.begin(), accounts.end(),
                                                   [&](const BalanceAccountCodes& a) { return a.key == key; });
                // The amount is already in the running total here, so a nonzero account without a
                // box would make the printed lines fall short of the printed total. Zero is
                // harmless and is skipped.
                if (account == accounts.end()) {
                    require(amount == 0, "Conta sem campo oficial de balanço: " + key + ".");
                    continue;
                }
                // The owner's drawings and contributions have no opening column, so an opening
                // amount is refused unless it is 0.
                if (!closing && account->opening.empty()) {
                    require(amount == 0, "Retiradas/aportes devem ser encerrados no capital antes da abertura.");
                    continue;
                }
                const std::string_view code = closing ? account->closing : account->opening;
                placed.set(code, field(code, amount));
            }
        }
        const std::int64_t capital = core::requireInt(side, "capital");
        // The result is used without an end check, so both account tables must keep their
        // "capital" entry.
        const auto capitalCodes = std::find_if(accounts.begin(), accounts.end(),
                                               [](const BalanceAccountCodes& a) { return a.key == "capital"; });
        const std::string_view capitalCode = closing ? capitalCodes->closing : capitalCodes->opening;
        placed.set(capitalCode, field(capitalCode, capital));
        // The liabilities-and-capital total is added up, never copied from the
        // assets: an unbalanced sheet is refused rather than printed as balanced.
        claimTotal = addMoney(claimTotal, capital);
        // The year's income belongs to the closing side alone; the opening capital stands without
        // it.
        if (closing) claimTotal = addMoney(claimTotal, income);
        require(claimTotal == assetTotal, closing
                                              ? "Balanço não fecha: Ativo = Passivo + Capital + resultado antes da dedução Aoiro."
                                              : "Balanço não fecha: Ativo = Passivo + Capital.");
        const std::string_view assetsCode = closing ? codes.closingAssetsTotal : codes.openingAssetsTotal;
        const std::string_view claimsCode = closing ? codes.closingClaimsTotal : codes.openingClaimsTotal;
        placed.set(assetsCode, field(assetsCode, assetTotal));
        placed.set(claimsCode, field(claimsCode, claimTotal));
    }
    placed.set(codes.income, field(codes.income, income));
    placed.set(codes.date, aoiroDate(codes.date, "2026-12-31"));
    // The year is needed for the conversion but not printed: both opening date codes have a month
    // and day type.
    placed.set(codes.openingAssetsDate, aoiroDate(codes.openingAssetsDate, "2026-01-01"));
    placed.set(codes.openingLiabilitiesDate, aoiroDate(codes.openingLiabilitiesDate, "2026-01-01"));
    return wrapElement(sheet, aoiroTree(sheet, placed));
}

// Takes the document by value and returns it with the rental form exchanged. The income figures
// come from rentalIncome2026, while the deduction and family amounts were computed earlier and are
// read from values, so those entries must exist as integers.
std::string aoiroRentalStatement(std::string document, const Json& extensions, const Json& aoiro,
                                 const Json& values, const SyntheticIdentity& identity) {
    const Json r = rentalIncome2026(record(valueAt(extensions, "rental")));
    auto value = [&](const char* key) { return values.at(key).get<std::int64_t>(); };
    const std::int64_t book = value("aoiro_rental_book_before_deduction");
    const std::int64_t familyRecorded = value("aoiro_rental_family_already_recorded");
    const std::int64_t deduction = value("aoiro_rental_deduction");

    ElementMap first;
    for (const auto& [code, id] : std::vector<std::pair<const char*, const char*>>{
             {"ANA00000", "NENBUN"}, {"ANB00010", "NOZEISHA_ADR"}, {"ANB00030", "NOZEISHA_NM_KN"},
             {"ANB00040", "NOZEISHA_NM"}, {"ANB00050", "SHOKUGYO"}, {"ANB00060", "NOZEISHA_TEL"}}) {
        // A document without a taxpayer profile holds no header items to point at.
        if (hasId(document, id)) first.set(code, idref(code, id));
    }
    for (const auto& [code, key] : std::vector<std::pair<const char*, const char*>>{
             {"ANF00080", "rent"}, {"ANF00090", "key_premium_renewal"}, {"ANF00110", "revenue"},
             {"ANF00130", "taxes"}, {"ANF00140", "insurance"}, {"ANF00150", "repairs"},
             {"ANF00160", "depreciation"}, {"ANF00170", "interest"}, {"ANF00180", "land_rent"},
             {"ANF00220", "expenses"}, {"ANF00280", "land_interest"}, {"ANF00282", "non_offsettable_loss"}}) {
        put(first, code, r.at(key));
    }
    // Three separate figures share one box: custom 10,000, misc 5,000 and bad debts 2,000 print
    // 17,000.
    putAmount(first, "ANF00210",
              addMoney(addMoney(integerAt(r, "custom"), integerAt(r, "misc")), integerAt(r, "bad_debts")));
    // Family pay already booked as wages is taken out of this line and added back to the income in
    // ANF00230, because it has its own line in ANF00240. With wages of 500,000, of which 300,000
    // is family pay, this line shows 200,000.
    putAmount(first, "ANF00190", subMoney(integerAt(r, "wages"), familyRecorded));
    putAmount(first, "ANF00230", addMoney(integerAt(r, "income"), familyRecorded));
    putAmount(first, "ANF00240", value("aoiro_rental_family_deductible"));
    putAmount(first, "ANF00250", book);
    putAmount(first, "ANF00260", deduction);
    // The final amount is derived from the two lines above it, so the three boxes agree by
    // construction.
    putAmount(first, "ANF00270", subMoney(book, deduction));
    std::string sheets = wrapElement("KOA220-1", aoiroTree("KOA220-1", first));

    for (const auto& slice : chunks(rowsOf(r.at("properties")), propertiesPerSheet)) {
        ElementMap f;
        f.set("ANF00330", wrapElement("ANF00330", joined(slice, propertyRow)));
        sheets += wrapElement("KOA220-2", aoiroTree("KOA220-2", f));
    }
    const Json& workerList = valueAt(aoiro, "workers");
    for (const Json& worker : workerList.is_null() ? std::vector<Json>{} : rowsOf(workerList)) {
        // Workers of other activities are skipped here; the business ones are printed by
        // aoiroForms2026. Each rental worker gets a KOA220-2 sheet of their own.
        if (valueAt(worker, "activity") != "rental") continue;
        ElementMap f;
        f.set("ANF00780", rentalWorkerRow(worker));
        sheets += wrapElement("KOA220-2", aoiroTree("KOA220-2", f));
    }
    const std::vector<Json> depreciation = rowsOf(r.at("depreciation_rows"));
    // Without depreciation rows the form still carries one KOA220-3 sheet, holding just the
    // reference to the year item.
    if (depreciation.empty()) {
        ElementMap f;
        f.set("ANJ00000", idref("ANJ00000", "NENBUN"));
        sheets += wrapElement("KOA220-3", aoiroTree("KOA220-3", f));
    }
    for (const auto& slice : chunks(depreciation, depreciationPerSheet)) {
        ElementMap f;
        f.set("ANF00880", wrapElement("ANF00880", joined(slice, depreciationRow)));
        sheets += wrapElement("KOA220-3", aoiroTree("KOA220-3", f));
    }
    // When there is a business activity, "balance" belongs to KOA210 and the rental side has its
    // own "rental_balance". Without one, "balance" is the rental balance. An empty map means no
    // sheet 4.
    const Json balance = subMapAt(aoiro, flagAt(aoiro, "business_activity") ? "rental_balance" : "balance");
    if (!balance.empty()) sheets += aoiroBalanceSheet("KOA220", balance, book);

    // The space after KOA130 limits the match to the form's start tag, which has attributes, and
    // keeps it from stopping at a sheet tag such as "<KOA130-1>". If the form is absent, the
    // sheets are not inserted.
    if (const auto old = findRun(document, "<KOA130 ", "</KOA130>")) {
        replaceSpan(document, *old, formStartTag("KOA220", "9.0", "KOA220-LAB", identity) + sheets + "</KOA220>");
    }
    // The first-sheet rental income must follow the new statement; a document without this element
    // is left as it is.
    if (const auto span = findTextElement(document, "ABB00340")) {
        replaceSpan(document, *span, field("ABB00340", value("rental_income")));
    }
    return document;
}

} // namespace etax
