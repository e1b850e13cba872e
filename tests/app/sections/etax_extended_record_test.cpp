/*
 * Follows pension and self-medication records from form to saved return data. A form is opened
 * blank or from a stored record, its texts are checked field by field, and a valid, confirmed form
 * becomes a Json record. A list of such records is then saved into a copy of the return's data,
 * where the section's calculator may still reject the whole. Field problems come back as a map
 * keyed by field, while a rejected list throws core::FormatException. The fixture freezes the
 * clock behind new ids and selects Portuguese, since messages are compared word for word.
 */
#include "app/sections/etax_extended_record.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "core/errors.h"

namespace app {
namespace {

// A complete, confirmed form. The premiums text is left blank, which suits a public pension but
// stops a private one until a test fills it in.
ExtendedForm pension(const char* kind = "public") {
    ExtendedForm form = extendedForm(ExtendedSection::pensions, nullptr);
    form.kind = kind;
    form.texts = {{"payer", "Nenkin Kikou"}, {"address", "Tóquio"}, {"gross", "1200000"}, {"tax", "0"},
                  {"social", "50000"}, {"attributable_premiums", ""}};
    form.confirmed = true;
    return form;
}

ExtendedForm receipt(const char* date = "2026-03-10") {
    ExtendedForm form = extendedForm(ExtendedSection::selfMedication, nullptr);
    form.texts = {{"date", date}, {"provider", "Farmácia Sakura"}, {"product", "Analgésico"}, {"paid", "30000"},
                  {"compensated", "0"}};
    form.confirmed = true;
    return form;
}

struct ExtendedRecord : ::testing::Test {
    // New ids are built from this value, which is why the first record is EXT1700000000000000. The
    // clock reads it through a lambda, so it must be declared before ids.
    std::int64_t now = 1'700'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    void SetUp() override { AppLanguage::select("pt"); }

    core::Json saved(const ExtendedForm& form, const core::Json* edited = nullptr) {
        const ExtendedSave save = saveExtendedRecord(form, edited, ids);
        // The streamed text is evaluated only when the check fails, so begin() is not dereferenced
        // on an empty map.
        EXPECT_TRUE(save.problems.empty()) << save.problems.begin()->second;
        return save.record.value_or(core::Json());
    }

    // Returns the message of a rejected save, or an empty string when the list is accepted. Only
    // FormatException is caught; another exception type fails the test.
    std::string refusalOf(const ExtendedList& list, const std::vector<core::Json>& records, const char* birth) {
        try {
            saveExtended(list, core::Json::object(), records, birth);
        } catch (const core::FormatException& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(ExtendedRecord, RecordsAreBuiltWithTheirFixedFlagsAndKeepUnknownKeys) {
    const core::Json built = saved(pension());
    const core::Json expected = {
        {"id", "EXT1700000000000000"}, {"year", 2026}, {"payer", "Nenkin Kikou"}, {"address", "Tóquio"},
        {"gross", 1200000}, {"tax", 0}, {"social", 50000}, {"kind", "public"}, {"certificate_confirmed", true},
        {"included_elsewhere", false}, {"social_excluded_from_other_claims", true}, {"exemption_confirmed", true},
        {"premiums_confirmed", true}, {"policyholder_is_recipient", false}};
    EXPECT_EQ(built.dump(), expected.dump());

    core::Json edited = built;
    edited["attributable_premiums"] = 1;
    edited["note"] = "kept";
    // The stored record says certificate_confirmed is true, but a reopened form starts unconfirmed
    // and needs the tick again before it can be saved.
    ExtendedForm form = extendedForm(ExtendedSection::pensions, &edited);
    EXPECT_FALSE(form.confirmed);
    form.confirmed = true;
    // The edited record is passed to the save as well as to the form: its id is reused and keys
    // the form doesn't know, such as note, are carried over.
    const core::Json again = saved(form, &edited);
    EXPECT_EQ(again["id"], "EXT1700000000000000");
    EXPECT_EQ(again["note"], "kept");
    // A public pension carries no premiums, whatever the record held.
    EXPECT_FALSE(again.contains("attributable_premiums"));

    const core::Json bought = saved(receipt());
    EXPECT_EQ(bought["date"], "2026-03-10");
    EXPECT_EQ(bought["eligible_otc"], true);
    EXPECT_EQ(bought["in_business_expenses"], false);
    EXPECT_FALSE(bought.contains("kind"));
}

TEST_F(ExtendedRecord, APrivatePensionNeedsBothBoxesAndItsPremiums) {
    ExtendedForm form = pension("private");
    EXPECT_TRUE(extendedFieldShown(form, "attributable_premiums"));
    // The builder already ticked the general confirmation, so what blocks the save here is
    // policyholderPaid. The next line shows that the save itself refuses too, not just the check
    // for it.
    EXPECT_FALSE(extendedSaveAllowed(form));
    EXPECT_FALSE(saveExtendedRecord(form, nullptr, ids).record);
    form.policyholderPaid = true;
    EXPECT_EQ(saveExtendedRecord(form, nullptr, ids).problems.at("attributable_premiums"), "Preencha este campo");
    form.texts["attributable_premiums"] = "300000";
    EXPECT_EQ(saved(form)["attributable_premiums"], 300000);
    // Back to public: the field hides, keeps its text and is not saved.
    form.kind = "public";
    EXPECT_FALSE(extendedFieldShown(form, "attributable_premiums"));
    EXPECT_FALSE(saved(form).contains("attributable_premiums"));
    form.kind = "private";
    EXPECT_EQ(form.texts["attributable_premiums"], "300000");
}

TEST_F(ExtendedRecord, FieldRules) {
    // The dates fail for different reasons: a day that doesn't exist, a real day in the wrong
    // year, and a month without its leading zero. A lone space counts as empty and gets the other
    // message.
    const std::vector<std::pair<ExtendedForm, const char*>> cases = {
        {receipt("2026-02-30"), "Informe uma data de 2026"},
        {receipt("2025-12-31"), "Informe uma data de 2026"},
        {receipt("2026-3-10"), "Informe uma data de 2026"},
        {receipt(" "), "Preencha este campo"},
    };
    for (const auto& [form, problem] : cases) {
        EXPECT_EQ(extendedProblems(form).at("date"), problem) << form.texts.at("date");
    }
    ExtendedForm form = pension();
    form.texts["tax"] = "-5";
    EXPECT_EQ(extendedProblems(form).at("tax"), "Informe ienes inteiros; nenhum: 0");
}

TEST_F(ExtendedRecord, TheListIsCheckedByItsCalculator) {
    ExtendedList pensions = extendedList(ExtendedSection::pensions, core::Json::object());
    // The confirmation is required even for an empty list, and it is reported ahead of the blank
    // birth date.
    EXPECT_EQ(refusalOf(pensions, {}, ""), "Confira os comprovantes antes de concluir.");
    pensions.confirmed = true;
    // An empty list never reads the birth date.
    const core::Json empty = saveExtended(pensions, core::Json{{"rental", 1}}, {}, "");
    EXPECT_EQ(empty, (core::Json{{"rental", 1}, {"pensions", core::Json::array()}}));

    const core::Json one = saved(pension());
    // One record is enough to make the birth date matter, so month 13 is now rejected.
    EXPECT_EQ(refusalOf(pensions, {one}, "1950-13-01"), "Data de nascimento inválida.");
    EXPECT_EQ(refusalOf(pensions, {one}, "1950-04-01"), "");
    core::Json twice = one;
    // Changing the id doesn't make the copy a different pension, because the payer and amounts
    // still match.
    twice["id"] = "EXT2";
    EXPECT_EQ(refusalOf(pensions, {one, twice}, "1950-04-01"),
              "Pensão com o mesmo contrato ou com os mesmos valores e pagador já informada.");
    ExtendedForm survivor = pension("survivor");
    survivor.texts["tax"] = "1";
    EXPECT_EQ(refusalOf(pensions, {saved(survivor)}, "1950-04-01"),
              "Confirme a pensão isenta de sobrevivência/incapacidade.");
}

TEST_F(ExtendedRecord, SelfMedicationKeepsTheStoredMapAndNeedsAPurchase) {
    const core::Json copy = {{"self_medication", {{"note", "kept"}, {"health_action_kind", "vaccination"},
                                                  {"health_action_issuer", "Clínica"}}}};
    ExtendedList list = extendedList(ExtendedSection::selfMedication, copy);
    EXPECT_EQ(list.healthAction, "vaccination");
    EXPECT_EQ(list.issuer, "Clínica");
    // Without a stored map the health action falls back to employer_check.
    EXPECT_EQ(extendedList(ExtendedSection::selfMedication, core::Json::object()).healthAction, "employer_check");
    list.confirmed = true;
    // Unlike pensions, a confirmed self-medication list can't be saved empty.
    EXPECT_EQ(refusalOf(list, {}, ""), "Adicione ao menos uma compra elegível antes de escolher a automedicação.");
    list.issuer = "  ";
    EXPECT_EQ(issuerProblem(list), "Preencha este campo");
    // The surrounding spaces pass the check and are trimmed on saving, as the stored issuer below
    // shows.
    list.issuer = " Clínica Sakura ";
    EXPECT_FALSE(issuerProblem(list));
    const core::Json result = saveExtended(list, copy, {saved(receipt())}, "");
    const core::Json& map = result["self_medication"];
    EXPECT_EQ(map["note"], "kept");
    EXPECT_EQ(map["health_action_issuer"], "Clínica Sakura");
    EXPECT_EQ(map["health_action_year"], 2026);
    EXPECT_EQ(map["receipts"].size(), 1u);
    // Reads the receipts back out of the nested self_medication map, closing the round trip.
    EXPECT_EQ(extendedRecords(ExtendedSection::selfMedication, result).size(), 1u);
}

} // namespace
} // namespace app
