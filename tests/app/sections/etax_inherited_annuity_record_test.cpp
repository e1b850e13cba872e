/*
 * Follows an inherited annuity from its form to a saved record. The choices on the form
 * (settlement, kind, law and calculation) decide which fields show, and that visibility also
 * decides what is saved, so a hidden field's text never reaches the record. Saving first reports
 * field problems as a map and, when there are none, lets the calculator reject the whole by
 * throwing. Payments are rows of their own, checked and saved separately before they join the
 * form.
 */
#include "app/sections/etax_inherited_annuity_record.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "support/user_refusals.h"

namespace app {
namespace {

struct InheritedAnnuityRecord : ::testing::Test {
    // Ids of new records end in this value, so a record saved without a stored one gets
    // ANN1780000000000000.
    std::int64_t now = 1'780'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    void SetUp() override { AppLanguage::select("pt"); }

    // A ten-year fixed annuity from 2020 under the new rules, confirmed.
    AnnuityForm filled(const core::Json* record = nullptr) {
        AnnuityForm form = annuityForm(record);
        // The figures agree with one another: 1200000 over 120 months is 10000 a month, so the
        // single payment of 12 months is 120000, the same as gross.
        const SectionTexts texts = {{"payer", "Seguradora Sakura"}, {"address", "Tóquio"}, {"contract_reference", "C-1"},
                                    {"gross", "120000"}, {"tax", "0"}, {"social", "0"}, {"start_date", "2020-04-01"},
                                    {"contract_total", "1200000"}, {"contract_premiums_total", "900000"},
                                    {"premium_payment_total", "1200000"}, {"inheritance_valuation", "720000"},
                                    {"term_months", "120"}, {"policy_bonus", "0"}};
        // The texts are laid over the form key by key, so a field missing from the list keeps
        // whatever the stored record gave it.
        for (const auto& [key, text] : texts) form.texts[key] = text;
        form.payments = {{{"date", "2026-04-01"}, {"months", 12}, {"amount", 120000}}};
        form.confirmed = true;
        return form;
    }
};

// Collects the visible keys in the order of annuityFields, so the comparisons below check the
// order of the fields as well as their presence.
std::vector<std::string> shownKeys(const AnnuityForm& form) {
    std::vector<std::string> keys;
    for (const SectionField& field : annuityFields()) {
        if (annuityFieldShown(form, field.key)) keys.emplace_back(field.key);
    }
    return keys;
}

TEST_F(InheritedAnnuityRecord, TheChoicesDecideWhichFieldsShow) {
    const std::vector<std::string> base = {"payer", "address", "contract_reference", "gross", "tax", "social", "start_date"};
    auto with = [&base](std::vector<std::string> more) {
        std::vector<std::string> keys = base;
        keys.insert(keys.end(), more.begin(), more.end());
        return keys;
    };
    struct Case {
        const char* name;
        // Applied to a new form, so a case states only how it departs from the defaults. A lump
        // sum swaps the contract fields for settlement_date, and the old law drops the inheritance
        // valuation.
        std::function<void(AnnuityForm&)> choose;
        std::vector<std::string> shown;
    } cases[] = {
        {"new record", [](AnnuityForm&) {},
         with({"contract_total", "contract_premiums_total", "premium_payment_total", "inheritance_valuation", "term_months",
               "policy_bonus"})},
        {"lump sum", [](AnnuityForm& f) { f.settlement = true; }, with({"settlement_date"})},
        {"life", [](AnnuityForm& f) { f.annuityKind = "life"; },
         with({"contract_total", "contract_premiums_total", "premium_payment_total", "inheritance_valuation",
               "annual_contract_amount", "birth_at_contract", "policy_bonus"})},
        {"guaranteed temporary, old law", [](AnnuityForm& f) { f.annuityKind = "guaranteed_temporary"; f.law = "old"; },
         with({"contract_total", "contract_premiums_total", "premium_payment_total", "annual_contract_amount",
               "term_months", "guarantee_months", "birth_at_contract", "policy_bonus"})},
        {"insurer breakdown", [](AnnuityForm& f) { f.calculation = "insurer_certificate"; },
         with({"contract_total", "contract_premiums_total", "premium_payment_total", "inheritance_valuation",
               "policy_bonus", "certified_taxable_payment", "certified_attributable_premiums"})},
    };
    for (const Case& c : cases) {
        AnnuityForm form = annuityForm(nullptr);
        c.choose(form);
        EXPECT_EQ(shownKeys(form), c.shown) << c.name;
    }
    AnnuityForm form = annuityForm(nullptr);
    // The sex choice and the payment list are not among the keyed fields, so they have visibility
    // checks of their own. The insurer's breakdown hides the payments, even for a life annuity.
    EXPECT_FALSE(annuitySexShown(form));
    EXPECT_TRUE(annuityPaymentsShown(form));
    form.annuityKind = "life";
    EXPECT_TRUE(annuitySexShown(form));
    form.calculation = "insurer_certificate";
    EXPECT_FALSE(annuityPaymentsShown(form));
}

TEST_F(InheritedAnnuityRecord, ASavedRecordKeepsUnknownKeysAndDropsHiddenFields) {
    // The stored settlement_date is not a date at all. The form is not a lump sum, so the field is
    // hidden and dropped without being reported as a problem.
    const core::Json edited = {{"id", "ANN7"}, {"note", "kept"}, {"inheritance_valuation", 1}, {"settlement_date", "x"}};
    AnnuityForm form = filled(&edited);
    form.texts["inheritance_valuation"] = "720000";
    // The edited record is not passed again: the form carries its id and unknown keys from the
    // moment it was opened.
    const RecordSave save = saveAnnuity(form, ids);
    ASSERT_TRUE(save.record) << save.problems.size();
    const core::Json& record = *save.record;
    EXPECT_EQ(record["id"], "ANN7");
    EXPECT_EQ(record["note"], "kept");
    EXPECT_EQ(record["kind"], "inherited");
    EXPECT_FALSE(record.contains("settlement_date"));
    EXPECT_EQ(record["payments"].size(), 1u);
    EXPECT_EQ(record["prior_year_arrears_confirmed"], false);

    form = filled();
    // The valuation text of 720000 is still in the form, but the old law hides the field and so it
    // must not be saved.
    form.law = "old";
    const core::Json old = *saveAnnuity(form, ids).record;
    EXPECT_EQ(old["id"], "ANN1780000000000000");
    EXPECT_FALSE(old.contains("inheritance_valuation"));

    form = filled();
    form.calculation = "insurer_certificate";
    form.texts["certified_taxable_payment"] = "30000";
    form.texts["certified_attributable_premiums"] = "10000";
    const core::Json insurer = *saveAnnuity(form, ids).record;
    // The form still holds one payment. With the list hidden, the record gets an empty array, not
    // the old rows and not a missing key.
    EXPECT_EQ(insurer["payments"], core::Json::array());
}

TEST_F(InheritedAnnuityRecord, FieldChecksAndCalculatorRefusals) {
    AnnuityForm form = filled();
    form.texts["tax"] = " ";
    form.texts["gross"] = "1.5";
    const RecordSave blank = saveAnnuity(form, ids);
    EXPECT_FALSE(blank.record);
    // Both faults are reported in one pass, and the comparison of the whole map proves that no
    // other field is blamed.
    EXPECT_EQ(blank.problems, (SectionProblems{{"gross", "Informe ienes ou meses inteiros"}, {"tax", "Preencha este campo"}}));

    form = filled();
    // Paid in January 2026 but due in 2025, so the form asks about arrears. Until that is
    // confirmed the save throws, because this is a rule of the calculator and not a field problem.
    form.payments.push_back({{"date", "2026-01-20"}, {"months", 12}, {"amount", 50000}, {"due_year", 2025}});
    EXPECT_TRUE(annuityArrearsShown(form));
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveAnnuity(form, ids); }),
              "Confirme, pelo demonstrativo da seguradora, o ano de vencimento das parcelas atrasadas; elas pertencem à "
              "declaração daquele ano.");
    form.payments[0]["date"] = "2026-13-01";
    // With the arrears confirmed the earlier refusal is out of the way, and the impossible month
    // in the first payment is what gets reported.
    form.arrears = true;
    EXPECT_EQ(refusalOrParseErrorOf([&] { saveAnnuity(form, ids); }), "Data da pensão inválida.");
}

TEST_F(InheritedAnnuityRecord, APaymentNeedsAllButItsDueYear) {
    // Texts go in and numbers come out. A blank due_year is left out of the record, which also
    // keeps the year note off the detail line.
    const RecordSave plain = saveAnnuityPayment({{"date", "2026-04-01"}, {"months", "12"}, {"amount", "120000"}, {"due_year", ""}});
    ASSERT_TRUE(plain.record);
    EXPECT_EQ(plain.record->dump(), (core::Json{{"date", "2026-04-01"}, {"months", 12}, {"amount", 120000}}).dump());
    EXPECT_EQ(annuityPaymentDetail(*plain.record), "12 meses");
    const RecordSave late = saveAnnuityPayment({{"date", "2026-01-20"}, {"months", "1"}, {"amount", "5"}, {"due_year", "2025"}});
    EXPECT_EQ(annuityPaymentDetail(*late.record), "1 meses · venceu em 2025: fora de 2026");
    const RecordSave wrong = saveAnnuityPayment({{"date", ""}, {"months", "-1"}, {"amount", "5"}, {"due_year", "x"}});
    // A blank due year is allowed but an unreadable one is not. The amount of 5 is valid, so it
    // has no entry in the map.
    EXPECT_EQ(wrong.problems, (SectionProblems{{"date", "Preencha corretamente"}, {"months", "Preencha corretamente"},
                                               {"due_year", "Preencha corretamente"}}));
}

} // namespace
} // namespace app
