/*
 * Checks the dialog for persons of the salary adjustment, from one form to the stored list and its
 * documents. A person is saved alone first, with field problems returned and failed conditions
 * thrown as a FormatException. The saved persons are then checked together for repeats and stored
 * as one section. Finally the sections before and after an edit are compared to bring the
 * documents of persons abroad up to date, so the ids given at the first step must stay the same
 * through the others.
 */
#include "app/sections/etax_salary_adjustment.h"

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "core/errors.h"

namespace app {
namespace {

// The form opens with its own defaults, a resident child, and is confirmed here so that a test
// fails only for the condition it changes.
AdjustmentPersonForm person(const char* name, const char* birth, const char* income = "0") {
    AdjustmentPersonForm form = adjustmentPersonForm(nullptr);
    form.texts["name"] = name;
    form.texts["birth"] = birth;
    form.texts["income"] = income;
    form.confirmed = true;
    return form;
}

// Works on its own copy, so the form passed in stays resident. Neither kind of presentation is
// marked, and such a person is refused until the test sets one.
AdjustmentPersonForm abroad(AdjustmentPersonForm form) {
    form.resident = false;
    form.texts["country"] = "Brasil";
    form.texts["remittance_yen"] = "0";
    return form;
}

struct SalaryAdjustment : ::testing::Test {
    std::int64_t now = 1'700'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    void SetUp() override { AppLanguage::select("pt"); }

    // The calculator's refusal of one person, or "" when the person is taken.
    std::string refusalOf(const AdjustmentPersonForm& form) {
        // Three outcomes are kept apart: "problems" when a field stops the save before a record
        // exists, the message when the conditions fail, and an empty text when the person is
        // accepted.
        try {
            const AdjustmentPersonSave save = saveAdjustmentPerson(form, nullptr, ids);
            if (!save.record) return "problems";
        } catch (const core::FormatException& e) {
            return e.message();
        }
        return {};
    }

    core::Json saved(const AdjustmentPersonForm& form, const core::Json* edited = nullptr) {
        // Moving the clock before each save gives each new person another id. The first one saved
        // in a test therefore ends in 1, as in ADJ1700000000000001.
        ++now;
        return saveAdjustmentPerson(form, edited, ids).record.value_or(core::Json());
    }
};

TEST_F(SalaryAdjustment, ANewPersonIsResidentAndAbroadKeysAppearOnlyAbroad) {
    AdjustmentPersonForm form = person("Ana", "2010-05-01");
    EXPECT_TRUE(form.resident);
    EXPECT_FALSE(adjustmentFieldShown(form, "country"));
    // A country typed while the person is resident must not reach the record; the exact dump below
    // would show it.
    form.texts["country"] = "Brasil";
    const core::Json resident = saved(form);
    const core::Json expected = {
        {"id", "ADJ1700000000000001"}, {"name", "Ana"}, {"birth", "2010-05-01"}, {"income", 0}, {"relation", "child"},
        {"legal_marriage", false}, {"special_disability", false}, {"disability_certificate_confirmed", false},
        {"same_household", true}, {"family_worker", false}, {"resident", true}};
    EXPECT_EQ(resident.dump(), expected.dump());

    form = abroad(person("Ana", "2010-05-01"));
    // Both ways of presenting are set on purpose. An employer who already has the papers hides the
    // paper box, and its leftover tick must then be saved as false.
    form.paperPresentation = true;
    form.alreadyPresented = true;
    EXPECT_FALSE(adjustmentPaperShown(form));
    const core::Json away = saved(form);
    EXPECT_EQ(away["country"], "Brasil");
    EXPECT_EQ(away["translations_confirmed"], true);
    EXPECT_EQ(away["already_employer_presented"], true);
    // The hidden paper box contributes nothing.
    EXPECT_EQ(away["paper_presentation_confirmed"], false);

    // Made resident again, the abroad keys go; other keys of the record stay.
    core::Json edited = away;
    // This key is unknown to the form, and a save over an edited record keeps it. Only the keys
    // that apply abroad are removed.
    edited["note"] = "kept";
    AdjustmentPersonForm back = adjustmentPersonForm(&edited);
    EXPECT_FALSE(back.resident);
    back.resident = true;
    back.confirmed = true;
    const core::Json home = saved(back, &edited);
    EXPECT_EQ(home["id"], away["id"]);
    EXPECT_EQ(home["note"], "kept");
    EXPECT_FALSE(home.contains("country"));
    EXPECT_FALSE(home.contains("paper_presentation_confirmed"));
}

TEST_F(SalaryAdjustment, FieldRulesAndWhoQualifies) {
    // Each text breaks one rule: a blank name, a month 13, and an income with a grouping dot,
    // which is not read as 1000. The country is missing too, but raises no problem for a resident.
    AdjustmentPersonForm blank = person(" ", "1980-13-01", "1.000");
    const SectionProblems problems = adjustmentPersonProblems(blank);
    EXPECT_EQ(problems.at("name"), "Preencha este campo");
    EXPECT_EQ(problems.at("birth"), "Data inválida");
    EXPECT_EQ(problems.at("income"), "Informe ienes inteiros");
    EXPECT_FALSE(problems.count("country"));

    const std::string refused =
        "O familiar não atende às condições do ajuste: confira a renda, a idade e a deficiência especial.";
    // The spouse differs from the next case only in the disability, which is what makes a spouse
    // qualify here.
    AdjustmentPersonForm spouse = person("Bia", "1985-01-02", "500000");
    spouse.relation = "spouse";
    AdjustmentPersonForm disabledSpouse = spouse;
    disabledSpouse.specialDisability = true;
    // Age is counted at the end of 2026. Born in June 2004 the child is 22 and accepted; born in
    // June 2003 the child is 23 and refused, unless there is a special disability.
    AdjustmentPersonForm old = person("Caio", "2003-06-01");
    AdjustmentPersonForm oldDisabled = old;
    oldDisabled.specialDisability = true;
    AdjustmentPersonForm relative = person("Davi", "2008-02-02");
    relative.relation = "other_relative";
    AdjustmentPersonForm abroadUnpresented = abroad(person("Eva", "2016-03-03"));
    AdjustmentPersonForm abroadOnPaper = abroadUnpresented;
    abroadOnPaper.paperPresentation = true;
    const std::vector<std::pair<AdjustmentPersonForm, std::string>> cases = {
        {spouse, refused},
        {disabledSpouse, ""},
        {person("Caio", "2004-06-01"), ""},
        {old, refused},
        {oldDisabled, ""},
        // Born on 1 January: one year older.
        {person("Caio", "2004-01-01"), refused},
        {person("Caio", "2010-05-01", "620001"), refused},
        {relative, "problems"},
        {abroadUnpresented, "Confirme a apresentação dos comprovantes do familiar no exterior."},
        {abroadOnPaper, ""},
    };
    // The position labels a failure, since several cases share the same message.
    for (std::size_t at = 0; at < cases.size(); ++at) EXPECT_EQ(refusalOf(cases[at].first), cases[at].second) << at;
}

TEST_F(SalaryAdjustment, TheListIsCheckedWhole) {
    const core::Json child = saved(person("Ana", "2010-05-01"));
    AdjustmentPersonForm spouseForm = person("Bia", "1985-01-02");
    spouseForm.relation = "spouse";
    spouseForm.specialDisability = true;
    const core::Json spouse = saved(spouseForm);
    // Only the name changes, so the second spouse is another person and it is the relation that is
    // refused, not a repeat.
    spouseForm.texts["name"] = "Cida";
    const core::Json secondSpouse = saved(spouseForm);
    core::Json childAgain = child;
    // A new id does not make a new person: the child is still recognised as the same one.
    childAgain["id"] = "ADJ-other";

    const core::Json given = {{"pensions", core::Json::array()}, {"salary_adjustment", {{"stale", 1}}}};
    // The old content of the section is replaced as a whole, so "stale" disappears, while other
    // sections such as pensions pass through unchanged.
    const core::Json result = saveSalaryAdjustment(given, {child, spouse});
    EXPECT_EQ(result["pensions"], core::Json::array());
    EXPECT_EQ(result["salary_adjustment"],
              (core::Json{{"conditions_confirmed", true}, {"persons", {child, spouse}}}));
    EXPECT_EQ(saveSalaryAdjustment(given, {})["salary_adjustment"]["persons"], core::Json::array());

    const std::vector<std::pair<std::vector<core::Json>, std::string>> refused = {
        {{child, childAgain}, "A mesma pessoa foi informada duas vezes no ajuste salarial."},
        {{spouse, child, secondSpouse}, "Cônjuge informado mais de uma vez no ajuste salarial."},
    };
    for (const auto& [persons, message] : refused) {
        try {
            saveSalaryAdjustment(given, persons);
            // Reached only when nothing was thrown, as a list accepted by mistake would otherwise
            // pass unnoticed.
            ADD_FAILURE() << message;
        } catch (const core::FormatException& e) {
            EXPECT_EQ(e.message(), message);
        }
    }
}

TEST_F(SalaryAdjustment, DocumentsFollowThePersonsAbroadWhoAreNotRegistered) {
    AdjustmentPersonForm form = abroad(person("Eva", "2016-03-03"));
    form.paperPresentation = true;
    const core::Json eva = saved(form);
    form = abroad(person("Davi", "2012-02-02"));
    form.alreadyPresented = true;
    const core::Json davi = saved(form);
    form = abroad(person("Fabio", "2014-04-04"));
    form.paperPresentation = true;
    const core::Json registeredChild = saved(form);
    // Fabio is already registered as a dependent with the same name and birth, so his entry in the
    // adjustment must not add a document. DEP-1 belongs to no person of the section and has to
    // survive each update.
    core::Json input = {{"identity", {{"name", "Tanaka Taro"}}},
                        {"details", {{"dependents", {{{"name", "Fabio"}, {"birth", "2014-04-04"}}}}}},
                        {"profile", {{"documents", {{{"source_id", "DEP-1"}, {"mode", "paper_separate"}}}}}}};
    auto section = [](std::vector<core::Json> persons) {
        return core::Json{{"salary_adjustment", {{"conditions_confirmed", true}, {"persons", persons}}}};
    };
    const core::Json before = core::Json::object();
    const core::Json after = section({eva, davi, registeredChild});
    attachSalaryAdjustmentDocuments(input, before, after);
    const core::Json& documents = input["profile"]["documents"];
    // One existing document, plus those of Eva and Davi.
    ASSERT_EQ(documents.size(), 3u);
    EXPECT_EQ(documents[0]["source_id"], "DEP-1");
    const core::Json expected = {{"source_id", eva["id"]}, {"year", 2026}, {"amount", 0},
                                 {"taxpayer", "Tanaka Taro"}, {"mode", "paper_separate"}, {"reviewed", true},
                                 {"retained_five_years", true}, {"presentation_confirmed", true},
                                 {"employer_presented", false}};
    EXPECT_EQ(documents[1].dump(), expected.dump());
    // Davi's papers are already with the employer, so his document asks for no presentation of its
    // own.
    EXPECT_EQ(documents[2]["mode"], "not_required");
    EXPECT_EQ(documents[2]["employer_presented"], true);

    // Eva made resident: her document goes, the others stay once each.
    core::Json evaHome = eva;
    evaHome["resident"] = true;
    // The former result is now the state before the edit. It tells which documents came from this
    // section, so that Eva's can go and Davi's is not added again. The array is read from input
    // afresh because this call rewrites it.
    attachSalaryAdjustmentDocuments(input, after, section({evaHome, davi}));
    ASSERT_EQ(input["profile"]["documents"].size(), 2u);
    EXPECT_EQ(input["profile"]["documents"][0]["source_id"], "DEP-1");
    EXPECT_EQ(input["profile"]["documents"][1]["source_id"], davi["id"]);
}

} // namespace
} // namespace app
