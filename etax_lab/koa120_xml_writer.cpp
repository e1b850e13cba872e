/*
 * Rewrites a finished document for the blue return: KOA110 gives way to a KOA210 form, the
 * matching first-sheet amounts are updated, and the rental statement and the catalog follow.
 * aoiroForms2026 drives the run. It takes the tax figures already computed in values, splits them
 * over maps of element codes and lets aoiroTree nest these according to the sheet tables.
 * aoiroTree and aoiroDate also serve the rental statement. The catalog has to be rebuilt last,
 * after the forms have been exchanged.
 */
#include "etax_lab/koa120_xml_writer.h"

#include <map>

#include "core/errors.h"
#include "etax_lab/calculator_checks.h"
#include "etax_lab/employee_wages_2026.h"
#include "etax_lab/etax_structure.h"
#include "etax_lab/expanded_annual.h"
#include "etax_lab/fiscal_input.h"
#include "etax_lab/form_text.h"
#include "etax_lab/xml_splice.h"
#include "etax_lab/xml_text.h"
#include "etax_lab/expanded_xml_writer.h"

namespace etax {

namespace {

using core::Json;

// Workers on one KOA210-2 sheet; the rest go to further sheets of the same kind.
constexpr std::size_t workersPerSheet = 4;
// Assets on one KOA210-3 sheet; 15 assets make sheets of 7, 7 and 1.
constexpr std::size_t assetsPerSheet = 7;

// Parses all notations once, on the first call, and keeps them for the run. The transparent
// comparator lets the map be searched with a string_view. An unknown sheet name is a programming
// error, not bad input, hence the StateError.
const OfficialTree& sheetTree(std::string_view sheet) {
    static const std::map<std::string, OfficialTree, std::less<>> trees = [] {
        std::map<std::string, OfficialTree, std::less<>> t;
        for (const auto& [code, notation] : aoiroSheetNotations()) t.emplace(code, OfficialTree(notation));
        return t;
    }();
    const auto it = trees.find(sheet);
    if (it == trees.end()) throw core::StateError("no blue-return sheet " + std::string(sheet));
    return it->second;
}

std::int64_t valueOf(const Json& values, const char* key) { return values.at(key).get<std::int64_t>(); }

std::vector<Json> rowsOfKoa120XmlWriter(const Json& list) {
    const Json checked = records(list);
    return {checked.begin(), checked.end()};
}

void putKoa120XmlWriter(ElementMap& m, std::string_view code, const Json& value) { m.set(code, valueField(code, value)); }
void putAmountKoa120XmlWriter(ElementMap& m, std::string_view code, std::int64_t value) { m.set(code, field(code, value)); }

// Age is as of the end of 2026, not of today, so the same input gives the same form whenever it is
// run.
int ageAtEnd2026(const Json& row) {
    const Json& birth = valueAt(row, "birth");
    if (!birth.is_string()) throw core::TypeError("birth");
    return ageAtEndOf2026(dateOnly(birth, "birth"));
}

// Turns one employee into an AMF01330 row, which the caller must wrap in AMF01320. AMF01410 is
// derived, not read: salary 2,000,000 and bonus 300,000 print 2,300,000.
std::string workerRow(const Json& row) {
    ElementMap f;
    putKoa120XmlWriter(f, "AMF01340", row.at("name"));
    putKoa120XmlWriter(f, "AMF01350", row.at("relation"));
    putAmountKoa120XmlWriter(f, "AMF01360", ageAtEnd2026(row));
    putKoa120XmlWriter(f, "AMF01370", row.at("months"));
    putKoa120XmlWriter(f, "AMF01390", row.at("salary"));
    putKoa120XmlWriter(f, "AMF01400", row.at("bonus"));
    putAmountKoa120XmlWriter(f, "AMF01410", addMoney(yen(valueAt(row, "salary")), yen(valueAt(row, "bonus"))));
    putKoa120XmlWriter(f, "AMF01420", row.at("withholding"));
    return aoiroTree("KOA210-2", f, "AMF01330");
}

// Built on the group AMF02120 itself, so joined rows go into the sheet without a further wrapper.
std::string rentRow(const Json& row) {
    ElementMap f;
    putKoa120XmlWriter(f, "AMF02140", row.at("address"));
    putKoa120XmlWriter(f, "AMF02150", row.at("payee"));
    putKoa120XmlWriter(f, "AMF02160", row.at("property"));
    putKoa120XmlWriter(f, "AMF02180", row.at("rights"));
    putKoa120XmlWriter(f, "AMF02190", row.at("renewal"));
    putKoa120XmlWriter(f, "AMF02200", row.at("rent"));
    putKoa120XmlWriter(f, "AMF02210", row.at("deductible"));
    return aoiroTree("KOA210-2", f, "AMF02120");
}

// Turns one business asset into an AMF01600 row. Unlike the rental row, it requires the
// acquisition date as text; quantity and rate may be null and are then left out.
std::string assetRow(const Json& row) {
    ElementMap f;
    putKoa120XmlWriter(f, "AMF01610", row.at("name"));
    if (!valueAt(row, "quantity").is_null()) putKoa120XmlWriter(f, "AMF01620", row.at("quantity"));
    const Json& acquired = valueAt(row, "acquired");
    if (!acquired.is_string()) throw core::TypeError("acquired");
    f.set("AMF01630", aoiroDate("AMF01630", acquired.get<std::string>()));
    putKoa120XmlWriter(f, "AMF01640", row.at("cost"));
    putKoa120XmlWriter(f, "AMF01650", row.at("basis"));
    putKoa120XmlWriter(f, "AMF01660", row.at("method"));
    putKoa120XmlWriter(f, "AMF01670", row.at("useful_life"));
    if (!valueAt(row, "rate").is_null()) putKoa120XmlWriter(f, "AMF01690", row.at("rate"));
    putKoa120XmlWriter(f, "AMF01720", row.at("months"));
    putKoa120XmlWriter(f, "AMF01730", row.at("normal"));
    putKoa120XmlWriter(f, "AMF01740", row.at("special"));
    putAmountKoa120XmlWriter(f, "AMF01750", addMoney(yen(valueAt(row, "normal")), yen(valueAt(row, "special"))));
    putKoa120XmlWriter(f, "AMF01760", row.at("business_percent"));
    putKoa120XmlWriter(f, "AMF01770", row.at("deductible"));
    putKoa120XmlWriter(f, "AMF01780", row.at("closing_book"));
    return aoiroTree("KOA210-3", f, "AMF01600");
}

template <class Build>
std::string joinedKoa120XmlWriter(const std::vector<Json>& rows, Build build) {
    std::string out;
    for (const Json& row : rows) out += build(row);
    return out;
}

// Pads with zeros to five digits, so 600 becomes "AMF00600". The number must be non-negative and
// have at most five digits, because the padding length is an unsigned subtraction.
std::string fiveDigitCode(int number) {
    std::string digits = std::to_string(number);
    return "AMF" + std::string(5 - digits.size(), '0') + digits;
}

// A row without an activity counts as business. "rental" rows are printed on KOA220 instead.
bool isBusinessWorker(const Json& row) {
    const Json& activity = valueAt(row, "activity");
    return activity.is_null() || activity == "business";
}

// A one-line first-sheet element "<code>text</code>" replaced by its new text.
bool replaceFirstSheetValue(std::string& document, std::string_view code, const std::string& element) {
    // Reports a missing element as false and leaves the document alone; no element is created.
    const auto span = findTextElement(document, code);
    if (!span) return false;
    replaceSpan(document, *span, element);
    return true;
}

} // namespace

// Returns the nested XML of a sheet, or of one group within it when a group is named. Codes are
// checked before nesting, so a code the sheet does not know stops the run instead of vanishing
// from the output.
std::string aoiroTree(std::string_view sheet, const ElementMap& fields, std::string_view group) {
    const OfficialTree& tree = sheetTree(sheet);
    if (!tree.unknownCodes(fields).empty()) throw core::FormatException("Campo Aoiro ausente no XSD oficial.");
    return tree.nest(fields, group, "Grupo oficial incorreto.");
}

// Converts the date and then drops the parts the element's type does not show. AMF01630 is
// "gen:yymm", so 2026-04-15 keeps year and month. A code absent from aoiroDateTypes leaves type
// empty and all three flags false.
std::string aoiroDate(std::string_view code, std::string_view date) {
    std::string_view type;
    for (const auto& [c, t] : aoiroDateTypes()) {
        if (c == code) type = t;
    }
    const bool day = type.ends_with("dd");
    const bool month = type.find("mm") != std::string_view::npos;
    const bool year = type.find("yy") != std::string_view::npos;
    return wrapElement(code, trimmedEraDate(birthdayXml(date), year, month, day));
}

// The order matters: all KOA210 sheets are built and checked first, then the document is changed,
// then the rental statement is added, and the catalog comes last. The profile may be null, in
// which case there are no rent rows.
std::string aoiroForms2026(std::string document, const Json& business, const Json& details, const Json& extra,
                           const Json* profile, const Json& values, const SyntheticIdentity& identity) {
    const Json extensions = subMapAt(extra, "extensions2026");
    // Without an "aoiro" object this is no blue return, and the document comes back unchanged, its
    // catalog included.
    if (!valueAt(extensions, "aoiro").is_object()) return document;
    const Json aoiro = record(valueAt(extensions, "aoiro"));
    const Json expenses = record(valueAt(details, "expenses"));
    const Json extraExpenses = record(valueAt(extra, "extra_expenses"));

    const std::int64_t before = valueOf(values, "aoiro_business_before_deduction");
    const std::int64_t family = valueOf(values, "aoiro_family_deductible");
    const std::int64_t reversal = valueOf(values, "aoiro_provision_reversal");
    const std::int64_t addition = valueOf(values, "aoiro_provision_addition");
    const std::int64_t reversalRecorded = valueOf(values, "aoiro_provision_reversal_already_recorded");
    // Family pay and provision additions that the books already hold under misc. They have their
    // own lines on this form, so they are taken out of the expenses below to avoid counting them
    // twice.
    const std::int64_t alreadyRecorded = addMoney(valueOf(values, "aoiro_family_already_recorded"),
                                                valueOf(values, "aoiro_provision_addition_already_recorded"));
    // Guards the subtraction in AMF00370: with misc of 500,000 and 300,000 already recorded the
    // line shows 200,000, but 600,000 recorded would make it negative.
    require(yen(valueAt(expenses, "misc")) >= alreadyRecorded,
            "Salário familiar já lançado deve ser identificado na rubrica de salários e conciliado no perfil Aoiro.");

    // Purchases alone are read with signedYen; the other business amounts go through yen.
    auto b = [&](const char* key) {
        return std::string_view(key) == "purchases" ? signedYen(valueAt(business, key)) : yen(valueAt(business, key));
    };
    auto e = [&](const char* key) { return yen(valueAt(expenses, key)); };
    auto x = [&](const char* key) { return yen(valueAt(extraExpenses, key)); };

    // Income statement (KOA210-1).
    ElementMap first;
    for (const auto& [code, id] : std::vector<std::pair<const char*, const char*>>{
             {"AMA00000", "NENBUN"}, {"AMB00030", "NOZEISHA_NM_KN"}, {"AMB00040", "NOZEISHA_NM"},
             {"AMB00090", "SHOKUGYO"}, {"AMB00100", "NOZEISHA_YAGO"}, {"AME00000", "TEISYUTSU_DAY"}}) {
        // A document without a taxpayer profile holds no header items to point at.
        if (hasId(document, id)) first.set(code, "<" + std::string(code) + " IDREF=\"" + id + "\"/>");
    }
    first.set("AMB00010", field("AMB00010", identity["address"]));
    // Goods available for sale. With opening stock of 100, purchases of 900 and closing stock of
    // 200, goods is 1,000 and AMF00160 shows a cost of 800.
    const std::int64_t goods = addMoney(b("opening_inventory"), b("purchases"));
    // Two corrections run through this list. A reversal already booked as revenue is deducted from
    // AMF00100, AMF00170 and AMF00390, since it has its own line in AMF00420. What misc already
    // contained is deducted from AMF00370 and AMF00380 and added back in AMF00390. Changing one of
    // these lines alone would break the agreement between the subtotals.
    const std::vector<std::pair<const char*, std::int64_t>> amounts{
        {"AMF00100", subMoney(addMoney(addMoney(b("sales"), b("other_revenue")), b("household_consumption")),
                            reversalRecorded)},
        {"AMF00120", b("opening_inventory")},
        {"AMF00130", b("purchases")},
        {"AMF00140", goods},
        {"AMF00150", b("closing_inventory")},
        {"AMF00160", subMoney(goods, b("closing_inventory"))},
        {"AMF00170", subMoney(subMoney(addMoney(valueOf(values, "business_revenue"), b("closing_inventory")),
                                   reversalRecorded),
                            goods)},
        {"AMF00190", x("business_taxes")},
        {"AMF00200", x("shipping")},
        {"AMF00210", e("utilities")},
        {"AMF00220", e("travel")},
        {"AMF00230", x("communications")},
        {"AMF00240", x("advertising")},
        {"AMF00250", x("entertainment")},
        {"AMF00260", x("property_insurance")},
        {"AMF00270", e("repairs")},
        {"AMF00280", e("supplies")},
        {"AMF00290", b("depreciation")},
        {"AMF00300", x("employee_welfare")},
        {"AMF00320", x("outsourcing")},
        {"AMF00330", x("interest")},
        {"AMF00340", e("rent")},
        {"AMF00350", x("bad_debts")},
        {"AMF00370", subMoney(e("misc"), alreadyRecorded)},
        {"AMF00380", subMoney(addMoney(b("expenses_excluding_depreciation"), b("depreciation")), alreadyRecorded)},
        {"AMF00390", subMoney(addMoney(alreadyRecorded, valueOf(values, "income_before_family")), reversalRecorded)},
        {"AMF00420", reversal},
        {"AMF00440", reversal},
        {"AMF00460", family},
        {"AMF00470", addition},
        {"AMF00490", addMoney(family, addition)},
        {"AMF00500", before},
        {"AMF00510", valueOf(values, "aoiro_business_deduction")},
        {"AMF00530", valueOf(values, "business_income")},
    };
    for (const auto& [code, amount] : amounts) putAmountKoa120XmlWriter(first, code, amount);
    // The employees' wages are a line of their own, as on the white
    // statement: written when there are employee rows, never on 雑費.
    const Json& detailsValue = valueAt(extra, "business_details");
    const Json wageDetails = detailsValue.is_null() ? Json::object() : record(detailsValue);
    // The test is on rows, not on the total, so employee rows that add up to 0 still produce the
    // line.
    if (!employeeWageRows(wageDetails).empty()) putAmountKoa120XmlWriter(first, "AMF00310", employeeWageTotal(wageDetails));

    // Provision, deduction, months, workers and rents (first KOA210-2).
    ElementMap second;
    const Json provision = record(valueAt(aoiro, "provision"));
    const bool individual = valueAt(provision, "mode") == "individual";
    const bool collective = valueAt(provision, "mode") == "collective";
    // The addition is printed under its mode and again as the total in AMF01060. In collective
    // mode with 50,000, AMF01010 shows 0 while AMF01050 and AMF01060 show 50,000.
    putAmountKoa120XmlWriter(second, "AMF01010", individual ? addition : 0);
    if (collective) {
        putKoa120XmlWriter(second, "AMF01030", provision.at("eligible_receivables"));
    } else {
        putAmountKoa120XmlWriter(second, "AMF01030", 0);
    }
    putAmountKoa120XmlWriter(second, "AMF01040", valueOf(values, "aoiro_provision_limit"));
    putAmountKoa120XmlWriter(second, "AMF01050", collective ? addition : 0);
    putAmountKoa120XmlWriter(second, "AMF01060", addition);
    putAmountKoa120XmlWriter(second, "AMF01510", valueOf(values, "aoiro_rental_before_deduction"));
    putAmountKoa120XmlWriter(second, "AMF01520", before);
    // The form has one pair of boxes for the 100,000 deduction and another for the rest; one pair
    // is filled and the other stays absent. A missing deduction entry compares unequal and takes
    // the second pair.
    const bool smallDeduction = core::intAt(aoiro, "deduction") == std::optional<std::int64_t>(100000);
    putAmountKoa120XmlWriter(second, smallDeduction ? "AMF01580" : "AMF01550", valueOf(values, "aoiro_business_deduction"));
    putAmountKoa120XmlWriter(second, smallDeduction ? "AMF01570" : "AMF01540", valueOf(values, "aoiro_deduction"));

    if (valueAt(aoiro, "monthly").is_array()) {
        const std::vector<Json> months = rowsOfKoa120XmlWriter(valueAt(aoiro, "monthly"));
        // The table is accepted just when it has twelve months whose sales and purchases add up
        // exactly to the annual figures. Each test runs only if the one before it held, and a
        // single flag carries the outcome to the refusal below.
        bool same = months.size() == 12;
        std::int64_t sales = 0;
        std::int64_t purchases = 0;
        if (same) {
            for (const Json& m : months) sales = addMoney(sales, yen(valueAt(m, "sales")));
            same = sales == b("sales");
        }
        if (same) {
            for (const Json& m : months) purchases = addMoney(purchases, signedYen(valueAt(m, "purchases")));
            same = purchases == b("purchases");
        }
        require(same, "As vendas/compras mensais diferem do livro anual.");
        // The monthly codes advance by 30: the first month uses AMF00600 and AMF00610, the twelfth
        // AMF00930 and AMF00940. Indexing up to 12 relies on the size test above.
        for (std::size_t i = 0; i < 12; ++i) {
            putKoa120XmlWriter(second, fiveDigitCode(600 + 30 * static_cast<int>(i)), months[i].at("sales"));
            putKoa120XmlWriter(second, fiveDigitCode(610 + 30 * static_cast<int>(i)), months[i].at("purchases"));
        }
        putAmountKoa120XmlWriter(second, "AMF00950", b("household_consumption"));
        // The recorded reversal is removed here as in AMF00100, so that the monthly table and the
        // income statement show revenue on the same basis.
        putAmountKoa120XmlWriter(second, "AMF00960", subMoney(b("other_revenue"), reversalRecorded));
        putAmountKoa120XmlWriter(second, "AMF00980", subMoney(valueOf(values, "business_revenue"), reversalRecorded));
        putAmountKoa120XmlWriter(second, "AMF00990", b("purchases"));
    }

    std::vector<Json> workers;
    for (const Json& row : rowsOfKoa120XmlWriter(valueAt(aoiro, "workers").is_null() ? Json::array() : aoiro.at("workers"))) {
        if (isBusinessWorker(row)) workers.push_back(row);
    }
    const Json rentsList = profile == nullptr ? Json() : valueAt(*profile, "rents");
    const std::vector<Json> rents = rentsList.is_null() ? std::vector<Json>{} : rowsOfKoa120XmlWriter(rentsList);
    // All rents go on the first KOA210-2 sheet, without a split into pages.
    if (!rents.empty()) second.set("AMF02120", joinedKoa120XmlWriter(rents, rentRow));
    const auto workerSheets = chunks(workers, workersPerSheet);
    // The first four workers share the sheet with the provision and monthly tables. The wrapper is
    // needed because workerRow yields the inner AMF01330 element.
    if (!workerSheets.empty()) second.set("AMF01320", wrapElement("AMF01320", joinedKoa120XmlWriter(workerSheets[0], workerRow)));

    std::string sheets = wrapElement("KOA210-1", aoiroTree("KOA210-1", first)) +
                         wrapElement("KOA210-2", aoiroTree("KOA210-2", second));
    // Starts at 1 because slice 0 is already placed. Nine workers split into 4, 4 and 1, which
    // adds two sheets holding workers alone.
    for (std::size_t i = 1; i < workerSheets.size(); ++i) {
        ElementMap more;
        more.set("AMF01320", wrapElement("AMF01320", joinedKoa120XmlWriter(workerSheets[i], workerRow)));
        sheets += wrapElement("KOA210-2", aoiroTree("KOA210-2", more));
    }

    // Depreciation (KOA210-3): at least one sheet, seven assets each.
    const Json businessDetails = subMapAt(extra, "business_details");
    const Json& assetList = valueAt(businessDetails, "asset_rows");
    const std::vector<Json> assets = assetList.is_null() ? std::vector<Json>{} : rowsOfKoa120XmlWriter(assetList);
    auto assetSheets = chunks(assets, assetsPerSheet);
    // An empty slice makes the loop run once, so a business without assets still gets a KOA210-3
    // sheet with its year reference and note.
    if (assetSheets.empty()) assetSheets.emplace_back();
    for (const auto& slice : assetSheets) {
        ElementMap f;
        f.set("AMK00000", "<AMK00000 IDREF=\"NENBUN\"/>");
        f.set("AMF02110", field("AMF02110", "実験用・電子申告未承認"));
        if (!slice.empty()) f.set("AMF01590", wrapElement("AMF01590", joinedKoa120XmlWriter(slice, assetRow)));
        sheets += wrapElement("KOA210-3", aoiroTree("KOA210-3", f));
    }

    const bool activity = flagAt(aoiro, "business_activity");
    const Json balance = subMapAt(aoiro, "balance");
    // Without a business activity "balance" is the rental one and is printed on KOA220. The income
    // passed on is the amount before the blue-return deduction, as the closing equation requires.
    if (activity && !balance.empty()) sheets += aoiroBalanceSheet("KOA210", balance, before);

    // With a business activity the KOA110 form is replaced by KOA210. Without one it is removed
    // and the sheets built above are dropped. The space in the search text avoids a match on
    // "<KOA110-1>".
    if (const auto old = findRun(document, "<KOA110 ", "</KOA110>")) {
        replaceSpan(document, *old,
                    activity ? formStartTag("KOA210", "12.0", "KOA210-LAB", identity) + sheets + "</KOA210>" : "");
    }

    // The results are ignored on purpose of this being optional: a document that lacks the element
    // keeps its first sheet as it is.
    replaceFirstSheetValue(document, "ABB00300", field("ABB00300", valueOf(values, "business_income")));
    replaceFirstSheetValue(document, "ABB00790", field("ABB00790", family));
    const std::string deduction = field("ABB00800", valueOf(values, "aoiro_deduction"));
    // The deduction element may be missing from the first sheet. It is then inserted right after
    // ABB00790, the element it follows; if present, all its occurrences get the same amount.
    if (containsText(document, "<ABB00800>")) {
        replaceEveryTextElement(document, "ABB00800", deduction);
    } else {
        insertAfter(document, "</ABB00790>", deduction);
    }

    // Runs after the business part, on the document already changed, and brings its own form and
    // first-sheet amount.
    if (valueAt(extensions, "rental").is_object()) {
        document = aoiroRentalStatement(std::move(document), extensions, aoiro, values, identity);
    }
    // Comes last so that it works on the final set of forms, with KOA210 and KOA220 in the place
    // of KOA110 and KOA130. The predicate tells it which element names count as forms; a new form
    // has to be added to this list.
    return rebuildCatalog(std::move(document), [](std::string_view code) {
        static constexpr std::string_view forms[] = {"KOA020", "KOA110", "KOA210", "KOA220", "KOA130",
                                                     "KOA090", "KOC080", "KOB560", "KOC020", "KOA080",
                                                     "KOB570", "KOB575", "KOB890", "KOB900", "KOC050"};
        for (std::string_view form : forms) {
            if (form == code) return true;
        }
        return false;
    });
}

} // namespace etax
