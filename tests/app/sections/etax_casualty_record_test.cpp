/*
 * Checks the way between a stored casualty record and its edit form. casualtyForm opens a record,
 * or defaults when given null; casualtyRecord writes the form back as JSON; and saveCasualty
 * validates first, returning either a record or problems keyed by field, and throwing for refusals
 * that belong to no single field. The expected messages are Portuguese, so the fixture selects
 * that language before each of its tests, and the label test puts it back after trying others.
 */
#include "app/sections/etax_casualty_record.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/record_ids.h"
#include "core/errors.h"

namespace app {
namespace {

// Starts from the defaults of a new form, which choose a disaster and the declarant as owner, and
// replaces the texts as a whole. owner_income is left blank because it is not asked for that
// owner. The confirmation has to be ticked here, since saving without it throws.
CasualtyForm filled() {
    CasualtyForm form = casualtyForm(nullptr);
    form.texts = {{"date", "2026-07-10"}, {"asset_description", "Geladeira"}, {"value_before", "300000"},
                  {"recoverable_value", "50000"}, {"related_expenses", "20000"}, {"insurance", "100000"},
                  {"owner_income", ""}};
    form.confirmed = true;
    return form;
}

// The id clock reads now through a lambda, so ids are predictable: a new record gets CAS- followed
// by that number. now is declared before ids because members are initialised in that order and the
// clock must not read it too early.
struct Fixture : ::testing::Test {
    std::int64_t now = 1'700'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    void SetUp() override { AppLanguage::select("pt"); }
};

using CasualtyRecord = Fixture;

TEST_F(CasualtyRecord, ANewRecordIsBuiltInItsOrderWithANewId) {
    const CasualtySave save = saveCasualty(filled(), nullptr, ids);
    ASSERT_TRUE(save.record);
    const core::Json expected = {
        {"id", "CAS-1700000000000000"}, {"date", "2026-07-10"}, {"asset_description", "Geladeira"},
        {"cause", "disaster"}, {"owner", "self"}, {"asset_kind", "ordinary_personal"}, {"same_household", true},
        {"not_business_or_stock", true}, {"ordinary_living_asset", true}, {"documents_confirmed", true},
        {"disaster_removal_expenses", false}, {"value_before", 300000}, {"recoverable_value", 50000},
        {"related_expenses", 20000}, {"insurance", 100000}, {"owner_income", 0}};
    // Comparing the written text is stricter than comparing values: an amount written as 300000.0
    // would fail here. The blank owner_income of the form comes out as the number 0.
    EXPECT_EQ(save.record->dump(), expected.dump());
}

TEST_F(CasualtyRecord, HiddenControlsContributeNothing) {
    CasualtyForm form = filled();
    form.owner = "self";
    form.texts["owner_income"] = "999999999";
    // A theft hides the removal costs and the special term. All their controls are filled in
    // anyway, to show that the cause decides and not what is left in the form.
    form.cause = "theft";
    form.removalExpenses = true;
    form.fiveYear = true;
    form.designationReference = "令和8年政令";
    // Building the record directly takes the id as given and leaves out the checks that
    // saveCasualty makes.
    const core::Json record = casualtyRecord(form, "CAS-1");
    EXPECT_EQ(record["owner_income"], 0);
    EXPECT_EQ(record["disaster_removal_expenses"], false);
    EXPECT_FALSE(record.contains("five_year"));
    EXPECT_FALSE(record.contains("designation_reference"));
    EXPECT_FALSE(record.contains("specified_disaster_confirmed"));
    // A hidden field is not validated either.
    form.texts["owner_income"] = "";
    EXPECT_TRUE(casualtyProblems(form).empty());

    // The form itself was never cleared, so going back to a disaster brings the hidden answers
    // into the record again. The confirmation of the designated disaster follows from fiveYear; no
    // control of its own is set here.
    form.cause = "disaster";
    const core::Json designated = casualtyRecord(form, "CAS-1");
    EXPECT_EQ(designated["five_year"], true);
    EXPECT_EQ(designated["specified_disaster_confirmed"], true);
    EXPECT_EQ(designated["designation_reference"], "令和8年政令");
    EXPECT_EQ(designated["disaster_removal_expenses"], true);
}

TEST_F(CasualtyRecord, AnEditedRecordKeepsItsIdAndLosesUnknownKeys) {
    const core::Json edited = {{"id", "CAS-42"}, {"date", "2026-07-10"}, {"asset_description", "Geladeira"},
                               {"cause", "theft"}, {"owner", "relative"}, {"value_before", 300000},
                               {"recoverable_value", 0}, {"related_expenses", 0}, {"insurance", 0},
                               {"owner_income", 620000}, {"stale", "x"}};
    CasualtyForm form = casualtyForm(&edited);
    // An opened record starts unconfirmed, so each edit needs a fresh tick.
    EXPECT_FALSE(form.confirmed);
    EXPECT_EQ(form.cause, "theft");
    EXPECT_EQ(form.texts["owner_income"], "620000");
    // Saving without ticking the confirmation again is refused.
    EXPECT_THROW(saveCasualty(form, &edited, ids), app::Refusal);
    form.confirmed = true;
    const CasualtySave save = saveCasualty(form, &edited, ids);
    ASSERT_TRUE(save.record);
    EXPECT_EQ((*save.record)["id"], "CAS-42");
    EXPECT_EQ((*save.record)["owner_income"], 620000);
    // The record is rebuilt from the form and not merged into the old one. Only the id is taken
    // over, which is why the unknown key disappears.
    EXPECT_FALSE(save.record->contains("stale"));
}

TEST_F(CasualtyRecord, ValidatorsAndCalculatorRefusals) {
    struct Case {
        const char* key;
        const char* text;
        const char* problem;
        const char* refusal;
    };
    // The length cases fix the unit of counting. Twenty-four full-width letters pass although they
    // take 72 bytes in UTF-8, while three kanji and eleven emoji fail at 14 code points, because
    // in UTF-16 each emoji takes two units: 3 + 22 = 25.
    const std::vector<Case> cases = {
        {"date", " ", "Preencha; se nenhum, informe 0", nullptr},
        {"insurance", "1.000", "Informe ienes inteiros", nullptr},
        {"asset_description", "123456789012345678901234", nullptr, nullptr},
        // What the calculator would refuse is answered under its field, before the save.
        {"asset_description", "1234567890123456789012345", "Use no máximo 24 caracteres", nullptr},
        {"asset_description", "ＡＢＣＤＥＦＧＨＩＪＫＬＭＮＯＰＱＲＳＴＵＶＷＸ", nullptr, nullptr},
        {"asset_description", "冷蔵庫😀😀😀😀😀😀😀😀😀😀😀", "Use no máximo 24 caracteres", nullptr},
        {"date", "2026-02-30", "Informe uma data de 2026", nullptr},
        {"date", "2026-02-31", "Informe uma data de 2026", nullptr},
        {"date", "2025-12-31", "Informe uma data de 2026", nullptr},
        {"date", "2026-2-01", "Informe uma data de 2026", nullptr},
        {"date", "2026-12-31", nullptr, nullptr},
        {"recoverable_value", "300001", "O valor recuperável não pode passar do valor antes do sinistro", nullptr},
        {"recoverable_value", "300000", nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // Each case changes one text of a fresh form. The limit on recoverable_value is thus
        // measured against the 300000 set in filled(): 300000 passes and 300001 does not.
        CasualtyForm form = filled();
        form.texts[c.key] = c.text;
        std::string refusal;
        CasualtySave save;
        try {
            save = saveCasualty(form, nullptr, ids);
        } catch (const core::FormatException& e) {
            refusal = e.message();
        }
        if (c.problem) {
            // at() throws when the field has no problem recorded, so a missing message fails the
            // case instead of passing as an empty one.
            EXPECT_EQ(save.problems.at(c.key), c.problem) << c.text;
            EXPECT_FALSE(save.record);
        } else if (c.refusal) {
            EXPECT_EQ(refusal, c.refusal) << c.text;
        } else {
            EXPECT_TRUE(save.record) << c.text << " " << refusal;
        }
    }
}

TEST_F(CasualtyRecord, RelativesIncomeLimitAndTheDesignationReference) {
    CasualtyForm form = filled();
    form.owner = "relative";
    form.texts["owner_income"] = "620000";
    EXPECT_TRUE(saveCasualty(form, nullptr, ids).record);
    form.texts["owner_income"] = "620001";
    const CasualtySave over = saveCasualty(form, nullptr, ids);
    EXPECT_FALSE(over.record);
    EXPECT_EQ(over.problems.at("owner_income"), "A renda do familiar proprietário deve ser de até ¥620.000");
    // For the owner himself the hidden income is never judged.
    form.owner = "self";
    EXPECT_TRUE(saveCasualty(form, nullptr, ids).record);
    form = filled();
    form.fiveYear = true;
    // A designation made of spaces counts as empty. It is reported by an exception and not under a
    // field, so this test reads the message from the catch.
    form.designationReference = "  ";
    try {
        saveCasualty(form, nullptr, ids);
        ADD_FAILURE() << "an empty designation was taken";
    } catch (const core::FormatException& e) {
        EXPECT_EQ(e.message(), "O prazo especial exige desastre legalmente designado e referência documental.");
    }
}

// The casualty row editor speaks every language: no label of its fields,
// causes or owners is left in Portuguese outside Portuguese.
TEST(CasualtyTexts, EveryLabelIsTranslated) {
    AppLanguage::loadTables(TOLVEK_SOURCE_ASSETS);
    // The labels are collected once, before a language is chosen. text() looks up the current
    // language at each call, so the same objects serve for the whole loop.
    std::vector<PickedText> labels;
    for (const SectionField& field : casualtyFields()) labels.push_back(field.label);
    for (const SectionChoice& choice : casualtyCauses()) labels.push_back(choice.label);
    for (const SectionChoice& choice : casualtyOwners()) labels.push_back(choice.label);
    for (const char* language : {"en", "es", "vi", "zh"}) {
        AppLanguage::select(language);
        for (const PickedText& label : labels) {
            // "Desastre" is Spanish as well as Portuguese.
            if (std::string_view(language) == "es" && label.portuguese == "Desastre") continue;
            // A label that falls back to Portuguese for want of a translation is caught by this
            // comparison.
            EXPECT_NE(label.text(), label.portuguese) << language;
        }
    }
    // The selected language is shared by the whole process, so it is put back for tests that run
    // later.
    AppLanguage::select("pt");
}

} // namespace
} // namespace app
