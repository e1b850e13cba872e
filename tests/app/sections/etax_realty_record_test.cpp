/*
 * Checks how the dialogs for rented properties, rental sections and property sales turn typed
 * texts into stored JSON and back. A form is opened from a stored record or from nullptr, filled
 * in, then saved. Mistakes in single fields come back as a map of problems, while rules across
 * fields are refused by an exception, which refusalOrParseErrorOf turns into text to compare.
 * Rental sections are also compared with the bookkeeping entries offered by rentalBooks, so the
 * amounts in the sample property and in the sample entries have to agree.
 */
#include "app/sections/etax_real_estate_record.h"
#include "app/sections/etax_rental_record.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "core/errors.h"
#include "support/user_refusals.h"

namespace app {
namespace {

// The clock stands still, so a new id can be compared literally: a prefix followed by the value of
// now. The lambda reads now through this at each call, so a test could move the time after ids is
// built.
struct Fixture : ::testing::Test {
    std::int64_t now = 1'780'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    // The expected messages are Portuguese, so the language has to be selected before each test.
    void SetUp() override { AppLanguage::select("pt"); }
};

using RealtyFieldSet = Fixture;

// The third member of a field is its kind, plain text when left out, and a final true lets the
// field stay blank. So name and amount are required here, while note and months are optional.
TEST_F(RealtyFieldSet, TextsValidationAndWriteFollowTheKeysKinds) {
    const RealtyFields fields = {{"name", {"Nome", "名"}},
                                 {"note", {"Nota", "注"}, RealtyValue::text, true},
                                 {"amount", {"Valor", "額"}, RealtyValue::yen},
                                 {"months", {"Meses", "月"}, RealtyValue::count, true}};
    // A stored zero must open as "0" and not as blank, because a blank required amount is refused.
    // Null and a missing key both open as an empty text.
    const SectionTexts start = realtyTexts(fields, {{"amount", 0}, {"note", nullptr}, {"name", "Ana"}});
    EXPECT_EQ(start.at("amount"), "0");
    EXPECT_EQ(start.at("note"), "");
    EXPECT_EQ(start.at("months"), "");

    struct Case {
        SectionTexts texts;
        SectionProblems problems;
    } cases[] = {
        {{{"name", " "}, {"amount", "1"}}, {{"name", "Preencha; se nenhum, informe 0"}}},
        {{{"name", "Ana"}, {"amount", "-1"}}, {{"amount", "Informe um inteiro não negativo"}}},
        {{{"name", "Ana"}, {"amount", "1"}, {"months", "1,5"}}, {{"months", "Informe um inteiro não negativo"}}},
        {{{"name", "Ana"}, {"amount", ""}}, {{"amount", "Preencha; se nenhum, informe 0"}}},
        {{{"name", "Ana"}, {"amount", "0012"}}, {}},
    };
    // The amount labels a failing case, so each case has to hold that key, or at() throws.
    for (const Case& c : cases) EXPECT_EQ(realtyProblems(fields, c.texts), c.problems) << c.texts.at("amount");

    // Writing changes an existing object in place. The blank note and the empty months erase their
    // old values, "other" is no field and stays, the name is trimmed and "0012" becomes the number
    // 12.
    core::Json target = {{"note", "antes"}, {"months", 3}, {"other", true}};
    writeRealty(fields, {{"name", " Ana "}, {"note", " "}, {"amount", "0012"}, {"months", ""}}, target);
    EXPECT_EQ(target.dump(), (core::Json{{"other", true}, {"name", "Ana"}, {"amount", 12}}).dump());
}

// A property that the calculator takes, as its dialog holds it.
PropertyForm property() {
    // The assignment replaces the whole map, so a key not listed here is absent and not merely
    // blank. The rent comes to 80000 x 12 = 960000, the same amount as the "rent" entry of
    // RentalSection; change one and the other must follow.
    PropertyForm form = propertyForm(nullptr);
    form.texts = {{"address", "Rua 1"},       {"tenant_name", "Kenji"},  {"tenant_address", "Rua 2"},
                  {"contract_from", "2025-04"}, {"contract_to", "2027-03"}, {"monthly1", "80000"},
                  {"months1", "12"},          {"key_money", "0"},        {"premium", "0"},
                  {"renewal", "0"},           {"other_income", "0"},     {"deposit_balance", "160000"}};
    return form;
}

using RentalRecord = Fixture;

// A second period needs its amount to exist: months2 alone is dropped, while monthly2 alone is
// stored with 0 months. The until_month value belongs to the first period.
TEST_F(RentalRecord, APropertyStoresItsRentPeriodsAndOnlyItsOwnKeys) {
    struct Case {
        const char* name;
        SectionTexts extra;
        core::Json periods;
    } cases[] = {
        {"one amount", {}, core::Json::array({{{"monthly", 80000}, {"months", 12}}})},
        {"second months without an amount", {{"months1", "6"}, {"months2", "6"}},
         core::Json::array({{{"monthly", 80000}, {"months", 6}}})},
        {"second amount without months", {{"months1", "6"}, {"monthly2", "90000"}, {"until_month", "14"}},
         core::Json::array({{{"monthly", 80000}, {"months", 6}, {"until_month", 14}}, {{"monthly", 90000}, {"months", 0}}})},
    };
    // Only the id is taken over from the edited record. Its kind, covered and legacy values must
    // not leak into the result, which is built from the form.
    const core::Json edited = {{"id", "PROP1"}, {"kind", "parking"}, {"covered", true}, {"legacy", 1}};
    for (const Case& c : cases) {
        PropertyForm form = property();
        for (const auto& [key, text] : c.extra) form.texts[key] = text;
        const RecordSave save = saveProperty(form, &edited, ids);
        ASSERT_TRUE(save.record) << c.name;
        EXPECT_EQ((*save.record)["rent_periods"], c.periods) << c.name;
        EXPECT_EQ((*save.record)["id"], "PROP1");
        EXPECT_FALSE(save.record->contains("legacy"));
        // The typed rent fields exist only in the dialog; in the record they live inside
        // rent_periods. The area was never filled in, so it gets no key at all.
        EXPECT_FALSE(save.record->contains("monthly1"));
        EXPECT_FALSE(save.record->contains("area_m2"));
    }
    // Reopened, the periods come back into their five fields.
    PropertyForm split = property();
    // Two periods of 6 months each, so that both halves of the split are filled when the record is
    // opened again.
    split.texts["months1"] = "6";
    split.texts["monthly2"] = "90000";
    split.texts["months2"] = "6";
    const core::Json saved = *saveProperty(split, nullptr, ids).record;
    // Without an edited record the id comes from the clock.
    EXPECT_EQ(saved["id"], "PROP1780000000000000");
    const PropertyForm reopened = propertyForm(&saved);
    EXPECT_EQ(reopened.texts.at("monthly2"), "90000");
    EXPECT_EQ(reopened.texts.at("months1"), "6");
}

TEST_F(RentalRecord, CoveredParkingAndTheCalculatorsPropertyCheck) {
    PropertyForm form = property();
    form.kind = "parking";
    form.covered = true;
    EXPECT_EQ((*saveProperty(form, nullptr, ids).record)["covered"], true);
    // The covered flag stays true in the form, but it is stored only for parking. Switching the
    // kind is enough to drop it from the record.
    form.kind = "house";
    EXPECT_FALSE(saveProperty(form, nullptr, ids).record->contains("covered"));

    // The month is well formed but lies before contract_from, 2025-04, so it is the order of the
    // two that is refused.
    form.texts["contract_to"] = "2024-12";
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveProperty(form, nullptr, ids); }), "Período do contrato inválido (AAAA-MM).");
    // Starting again from a good property removes the bad contract, which could otherwise be the
    // reason given.
    form = property();
    form.kind = "castle";
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveProperty(form, nullptr, ids); }), "Informe tipo, uso, endereço do imóvel e locatário.");
}

// The starting row is accepted with 20 of land within 80 deductible within 100 of interest paid.
// Its blank balance is optional and leaves no key.
TEST_F(RentalRecord, AnInterestRowOutOfOrderIsRefusedWithItsReason) {
    SectionTexts texts = {{"payee_name", "Banco"}, {"payee_address", "Tóquio"}, {"balance", ""},
                          {"interest", "100"},     {"deductible", "80"},      {"land_portion", "20"}};
    const RecordSave save = saveRentalInterest(texts);
    ASSERT_TRUE(save.record);
    EXPECT_FALSE(save.record->contains("balance"));
    // The first pair puts the deductible part, 120, above the interest of 100. The second puts the
    // land part, 90, above the deductible 80 although it is still below the interest. Both give
    // the same message.
    for (const auto& [deductible, land] : {std::pair{"120", "20"}, {"80", "90"}}) {
        texts["deductible"] = deductible;
        texts["land_portion"] = land;
        EXPECT_EQ(refusalOrParseErrorOf([&] { saveRentalInterest(texts); }),
                  "Juros: parcela dedutível ou de terreno superior aos juros pagos.");
    }
}

// The id doubles as the description, which the search tests rely on. The date is 1 May of the
// given year, in local time.
Entry bookEntry(const char* id, bool income, const char* category, std::int64_t amount, int year = 2026) {
    Entry entry;
    entry.id = id;
    entry.isIncome = income;
    entry.category = category;
    entry.amount = amount;
    entry.description = id;
    entry.date = core::startOfLocalDay(core::CivilDate{std::chrono::year{year}, std::chrono::month{5}, std::chrono::day{1}});
    return entry;
}

struct RentalSection : Fixture {
    // Only "rent" counts as rental income of 2026: "old" has the right category but the wrong
    // year, and "sale" the right year but another category.
    std::vector<Entry> entries = {bookEntry("rent", true, "賃貸料", 960000), bookEntry("repair", false, "修繕費", 30000),
                                  bookEntry("old", true, "賃貸料", 5, 2025), bookEntry("sale", true, "売上", 10)};
    RentalForm form() {
        // The stored section has last year's date, a key the form does not know and a note, to
        // show what a save does with each of them.
        RentalForm opened = rentalForm({{"rental", {{"year", 2025}, {"kept", "yes"}, {"notes", "x"}}}});
        opened.properties = {*saveProperty(property(), nullptr, ids).record};
        opened.confirmed = true;
        // A note of blanks only counts as none, so saving must remove the stored "x".
        opened.notes = "  ";
        return opened;
    }
};

TEST_F(RentalSection, TheBooksOfferRentsExpensesAndLinkableAssets) {
    FixedAsset sold;
    sold.id = "A1";
    // Disposed of in 2025, before the year of the section, so this asset can no longer be linked.
    // The other has no disposal date and is offered.
    sold.disposalDate = core::CivilDate{std::chrono::year{2025}, std::chrono::month{3}, std::chrono::day{1}};
    FixedAsset kept;
    kept.id = "A2";
    const RentalBooks books = rentalBooks(entries, {sold, kept});
    ASSERT_EQ(books.incomeEntries.size(), 1u);
    EXPECT_EQ(books.incomeEntries[0].id, "rent");
    ASSERT_EQ(books.expenseEntries.size(), 1u);
    ASSERT_EQ(books.assets.size(), 1u);
    EXPECT_EQ(books.assets[0].id, "A2");
}

TEST_F(RentalSection, SavedSectionsMatchTheBooks) {
    const RentalBooks books = rentalBooks(entries, {});
    const RentalSave save = saveRental(form(), books);
    ASSERT_TRUE(save.section);
    const core::Json& section = *save.section;
    // Unlike a property record, a section keeps keys it does not know. The year is brought up to
    // 2026, and with no expenses typed an empty object is stored.
    EXPECT_EQ(section["year"], 2026);
    EXPECT_EQ(section["kept"], "yes");
    EXPECT_FALSE(section.contains("notes"));
    EXPECT_FALSE(section.contains("ledger_totals"));
    EXPECT_EQ(section["expenses"], core::Json::object());

    // Each refusal starts from a fresh valid form with one thing wrong, so the message can only
    // come from that change.
    RentalForm unconfirmed = form();
    unconfirmed.confirmed = false;
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveRental(unconfirmed, books); }), "Confirme os comprovantes e a separação do negócio.");
    RentalForm empty = form();
    empty.properties.clear();
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveRental(empty, books); }), "Cadastre ao menos um imóvel locado.");
    // Without entries the books hold no rent to match the 960000 of the property. Only a fragment
    // of the message is compared here.
    EXPECT_NE(refusalOrParseErrorOf([&] { saveRental(form(), rentalBooks({}, {})); }).find("não conferem com os lançamentos"),
              std::string::npos);
}

TEST_F(RentalSection, LinkedExpensesReplaceTheTypedOnesInTheCheck) {
    const RentalBooks books = rentalBooks(entries, {});
    RentalForm typed = form();
    // An interest total of 500 with no lender rows is refused, as the rows add up to 0.
    typed.expenses["interest"] = "500";
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveRental(typed, books); }),
              "Os juros detalhados por credor devem somar o total de juros (借入金利子).");
    RentalForm linked = typed;
    // Linking twice must leave a single link, as the stored array below shows. Once an entry is
    // linked, the typed expenses are hidden and no longer checked, so the same 500 is now
    // accepted.
    toggleRentalLink(linked.expenseLinks, "repair", true);
    toggleRentalLink(linked.expenseLinks, "repair", true);
    EXPECT_FALSE(rentalExpensesShown(linked));
    linked.expenses["interest"] = "500";
    const RentalSave save = saveRental(linked, books);
    ASSERT_TRUE(save.section);
    EXPECT_EQ((*save.section)["expense_entry_ids"], core::Json::array({"repair"}));
    // The typed values stay stored as they were opened and typed.
    EXPECT_EQ((*save.section)["expenses"]["interest"], 500);
    toggleRentalLink(linked.expenseLinks, "repair", false);
    EXPECT_TRUE(rentalExpensesShown(linked));
}

TEST_F(RentalSection, OpeningKeepsStoredLinksAndConfirmation) {
    const RentalForm opened = rentalForm({{"rental",
                                           {{"expense_entry_ids", {"gone", 7, "gone"}},
                                            {"asset_ids", {"A9"}},
                                            {"documents_confirmed", true},
                                            {"not_in_business_income", true},
                                            {"expenses", {{"taxes", 1200}}}}}});
    // The repeated id is dropped and the number 7 becomes text. Links are not compared with the
    // books on opening, so an id whose entry may be gone is still kept.
    EXPECT_EQ(opened.expenseLinks, (std::vector<std::string>{"gone", "7"}));
    EXPECT_EQ(opened.assetLinks, (std::vector<std::string>{"A9"}));
    EXPECT_TRUE(opened.confirmed);
    EXPECT_EQ(opened.expenses.at("taxes"), "1200");
    EXPECT_FALSE(rentalForm(core::Json::object()).confirmed);
}

// Entries of the repair and tax accounts come first, and within each group the order of the books
// is kept: roof before tax, then pens before net.
TEST_F(RentalSection, TheExpensesOfARentalAccountComeFirstAndTheSearchNarrowsThemByWhatEachLineShows) {
    std::vector<Entry> books = {bookEntry("pens", false, "消耗品費", 1200), bookEntry("roof", false, "修繕費", 30000),
                                bookEntry("net", false, "通信費", 4500), bookEntry("tax", false, "租税公課", 8000),
                                bookEntry("sale", true, "売上", 10)};
    books[2].description = "Internet Fibra";
    const RentalBooks offered = rentalBooks(books, {});
    std::vector<std::string> order;
    for (const Entry* entry : offered.expenseEntries) order.push_back(entry->id);
    EXPECT_EQ(order, (std::vector<std::string>{"roof", "tax", "pens", "net"}));

    std::vector<std::string> links = {"net"};
    // The choice changes the caller's vector directly, so links must outlive it. The check on
    // links further down depends on this.
    RentalExpenseChoice choice(offered, links);
    const struct {
        const char* search;
        std::vector<std::string> shown;
    } cases[] = {
        {"", {"roof", "tax", "pens", "net"}},
        {"  INTERNET  ", {"net"}},
        {"fibra internet", {"net"}},
        {"修繕", {"roof"}},
        {"2026-05-01 費", {"roof", "pens", "net"}},
        {"30.000", {"roof"}},
        {"nada disso", {}},
    };
    for (const auto& row : cases) {
        choice.search(row.search);
        std::vector<std::string> shown;
        for (const Entry* entry : choice.shown()) shown.push_back(entry->id);
        EXPECT_EQ(shown, row.shown) << row.search;
    }
    // The total counts what is offered, not what is shown: the last search found nothing.
    EXPECT_EQ(choice.total(), 4u);

    // Ticking keeps the order of the ticks, never twice, whatever is shown.
    EXPECT_TRUE(choice.linked(books[2]));
    // From net, the ticks give net, roof, then net, roof, pens, and unticking net leaves roof,
    // pens. The search that matches nothing is still active, so linking does not depend on the
    // visible rows.
    choice.link(books[1], true);
    choice.link(books[1], true);
    choice.link(books[0], true);
    choice.link(books[2], false);
    EXPECT_EQ(links, (std::vector<std::string>{"roof", "pens"}));
    EXPECT_EQ(choice.linkedCount(), 2u);
    // An entry without an id could not be found again from the stored links, so it is not linked.
    Entry unnamed = books[0];
    unnamed.id.clear();
    choice.link(unnamed, true);
    EXPECT_EQ(links.size(), 2u);
}

// A land sale that the calculator takes, as its dialog holds it.
SaleForm sale() {
    SaleForm form = saleForm(nullptr);
    form.texts = {{"property_address", "Chiba 1-2"}, {"counterparty_name", "Sato"}, {"counterparty_address", "Chiba"},
                  {"acquired", "2010-04-01"},       {"contract_date", "2026-03-01"}, {"sale_date", "2026-04-01"},
                  {"proceeds", "1000000"},          {"purchase_price", "600000"},  {"acquisition_expenses", "0"},
                  {"receivable", "400000"}};
    // Receipts of 600000 and the receivable of 400000 add up to the proceeds of 1000000. A test
    // that changes one of them has to adjust another to keep the sum.
    form.receipts = {{{"date", "2026-04-01"}, {"amount", 600000}}};
    form.confirmed = true;
    return form;
}

using SaleRecord = Fixture;

TEST_F(SaleRecord, ASaleHoldsExactlyItsKeysAndPassesTheSumRule) {
    SaleForm form = sale();
    const core::Json edited = {{"id", "RES1"}, {"legacy", true}};
    const RecordSave save = saveSale(form, &edited, ids);
    ASSERT_TRUE(save.record);
    EXPECT_EQ((*save.record)["id"], "RES1");
    EXPECT_FALSE(save.record->contains("legacy"));
    EXPECT_FALSE(save.record->contains("certified_estimated_cost"));
    EXPECT_EQ((*save.record)["category"], "residential_land");
    EXPECT_EQ(saveSale(form, nullptr, ids).record->at("id"), "RES1780000000000000");

    // 600000 received and 0 outstanding no longer make 1000000.
    form.texts["receivable"] = "0";
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveSale(form, nullptr, ids); }), "Recebimentos e saldo a receber devem somar o preço de venda.");
    // The sum is still wrong, yet the missing confirmation is reported, so it is checked first.
    form.confirmed = false;
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveSale(form, nullptr, ids); }), "Confirme os documentos da venda.");
}

TEST_F(SaleRecord, ACategoryFollowsItsKind) {
    SaleForm form = sale();
    form.kind = "building";
    // A category that does not fit the kind is replaced by one that does: a building cannot stay
    // residential land, and land cannot stay an office.
    settleSaleCategory(form);
    EXPECT_EQ(form.category, "house");
    form.category = "office";
    form.kind = "land";
    settleSaleCategory(form);
    EXPECT_EQ(form.category, "residential_land");
}

TEST_F(SaleRecord, AFractionalEstimateAsksForItsCertifiedValueAndKeepsIt) {
    SaleForm form = sale();
    // The estimated cost is a twentieth of the proceeds, and 1000010 / 20 = 50000.5 is no whole
    // yen. The receivable grows by the same 10, so that the sum rule still holds and the fraction
    // is what gets refused.
    form.texts["proceeds"] = "1000010";
    form.texts["receivable"] = "400010";
    EXPECT_TRUE(saleCertifiedShown(form, "certified_estimated_cost"));
    EXPECT_TRUE(saleCertifiedShown(form, "fractional_assessment_reference"));
    EXPECT_FALSE(saleCertifiedShown(form, "certified_building_depreciation"));
    EXPECT_NE(refusalOrParseErrorOf([&] { saveSale(form, nullptr, ids); }).find("estimated_cost contém fração"), std::string::npos);

    // The certified whole amount needs its reference beside it; with both, the same sale is
    // accepted.
    form.texts["certified_estimated_cost"] = "50000";
    form.texts["fractional_assessment_reference"] = "Consulta ao fisco 2026-05";
    const RecordSave save = saveSale(form, nullptr, ids);
    ASSERT_TRUE(save.record);
    EXPECT_EQ((*save.record)["certified_estimated_cost"], 50000);
    const SaleForm reopened = saleForm(&*save.record);
    EXPECT_EQ(reopened.texts.at("fractional_assessment_reference"), "Consulta ao fisco 2026-05");

    // A multiple of 20 yen needs none, and a hidden value is not kept.
    form.texts["proceeds"] = "1000000";
    form.texts["receivable"] = "400000";
    form.texts["certified_estimated_cost"] = "";
    form.texts["fractional_assessment_reference"] = "";
    EXPECT_FALSE(saleCertifiedShown(form, "certified_estimated_cost"));
}

TEST_F(SaleRecord, AFractionalWearOfABuildingOffersItsCertifiedField) {
    SaleForm form = sale();
    form.kind = "building";
    form.category = "house";
    // Proceeds stay at 1000000, so the estimated cost is whole and the fraction can only come from
    // the wear of the building.
    form.texts["purchase_price"] = "600001";
    form.texts["statutory_life"] = "22";
    EXPECT_FALSE(saleCertifiedShown(form, "certified_building_depreciation"));
    EXPECT_NE(refusalOrParseErrorOf([&] { saveSale(form, nullptr, ids); }).find("building_depreciation contém fração"),
              std::string::npos);
    // Nothing but the refused save lies between the two answers. The field is offered only once a
    // save has met the fraction, so the order of these calls matters.
    EXPECT_TRUE(saleCertifiedShown(form, "certified_building_depreciation"));
    EXPECT_TRUE(saleCertifiedShown(form, "fractional_assessment_reference"));
    // A building of the business has no computed wear, nor a land.
    form.usage = "rental";
    EXPECT_FALSE(saleCertifiedShown(form, "certified_building_depreciation"));
    form.usage = "unused";
    form.kind = "land";
    EXPECT_FALSE(saleCertifiedShown(form, "certified_building_depreciation"));
}

TEST_F(SaleRecord, TheListRefusesRepeatedIdsAndTakesAnEmptyList) {
    SaleForm form = sale();
    const core::Json one = *saveSale(form, nullptr, ids).record;
    // The very same record twice shares its id, which the list refuses even though each sale is
    // valid alone.
    EXPECT_EQ(refusalOrParseErrorOf([&] { checkSales({one, one}); }), "Venda imobiliária duplicada.");
    EXPECT_EQ(refusalOrParseErrorOf([&] { checkSales({}); }), kAccepted);
    EXPECT_EQ(refusalOrParseErrorOf([&] { checkSales({one}); }), kAccepted);
}

TEST_F(SaleRecord, ExpensesAndReceiptsAreBuiltFromTheirFields) {
    // Blank optional texts leave no key and the amount is stored as a number. A blank amount, as
    // in the receipt below, comes back as a field problem and not as an exception.
    const RecordSave cost = saveSaleCost("stamp", {{"payee_name", "Correio"}, {"payee_address", ""}, {"description", ""},
                                                   {"date", "2026-04-01"}, {"amount", "10000"}});
    ASSERT_TRUE(cost.record);
    EXPECT_EQ(cost.record->dump(),
              (core::Json{{"kind", "stamp"}, {"payee_name", "Correio"}, {"date", "2026-04-01"}, {"amount", 10000}}).dump());
    EXPECT_EQ(saveSaleReceipt({{"date", "2026-04-01"}, {"amount", ""}}).problems.count("amount"), 1u);
}

} // namespace
} // namespace app
