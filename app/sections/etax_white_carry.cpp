/*
 * Edits the losses carried forward from the white returns of 2023 to 2025: it fills a form from a
 * record, builds a record from the form and words the list rows. The calculator tries each loss
 * alone when its dialog is saved, and the full list again when the section is saved. Both trials
 * use zero income and ignore the computed result, as only a refusal matters. The five-year switch
 * governs the disaster fields, the ten-percent box and the special basis of the record.
 */
#include "app/sections/etax_white_carry.h"

#include <algorithm>

#include "app/shell/record_ids.h"
#include "etax_lab/loss_carry_2026.h"

namespace app {

// Kept apart from the extension fields because whiteLossProblems checks this list alone, while
// whiteLossForm loads the texts of both.
const SectionFields& whiteLossAmountFields() {
    using K = SectionFieldKind;
    static const SectionFields fields = {
        {"original_loss", {"Prejuízo elegível da declaração original (¥)", "当初申告の対象損失額（円）"}, K::amount},
        {"previously_used", {"Já compensado até 2025 (¥; nenhum: 0)", "2025年分までの控除済額（円。なしは0）"}, K::amount},
    };
    return fields;
}

const SectionFields& whiteLossExtensionFields() {
    using K = SectionFieldKind;
    static const SectionFields fields = {
        {"disaster_date", {"Data do desastre AAAA-MM-DD (a partir de 2023-04-01)", "災害発生日 YYYY-MM-DD（2023-04-01以後）"},
         K::date},
        {"designation_reference",
         {"Referência da designação oficial (nome do desastre/decreto)", "特定非常災害の指定（災害名・政令）"},
         K::text},
    };
    return fields;
}

const SectionFieldMessages& whiteLossMessages() {
    // A blank amount fails the same rule as a malformed one.
    static const SectionFieldMessages messages = {
        {"Informe ienes inteiros", "整数円を入力"},
        {"Informe ienes inteiros", "整数円を入力"},
    };
    return messages;
}

const std::vector<int>& whiteLossYears() {
    static const std::vector<int> years = {2023, 2024, 2025};
    return years;
}

// Reiwa 1 is 2019, hence the offset: 2025 gives 2025 - 2018 = 7. It holds for years from 2019 on.
std::string whiteLossYearLabel(int year) { return std::to_string(year) + " / 令和" + std::to_string(year - 2018); }

const std::vector<SectionChoice>& whiteLossKinds() {
    static const std::vector<SectionChoice> kinds = {
        {"business_disaster", {"Bens empresariais atingidos por desastre", "被災事業用資産"}},
        {"variable_income", {"Perda de renda variável fiscalmente elegível", "変動所得の損失"}},
        {"casualty", {"Sinistro pessoal não absorvido (雑損失)", "雑損失"}},
    };
    return kinds;
}

WhiteLossForm whiteLossForm(const core::Json* record) {
    WhiteLossForm form;
    // A copy, so that appending does not alter the shared static list. The extension texts are
    // loaded even with the switch off, which gives every field an entry in form.texts.
    SectionFields all = whiteLossAmountFields();
    for (const SectionField& field : whiteLossExtensionFields()) all.push_back(field);
    form.texts = sectionTexts(all, record);
    if (record) {
        const std::optional<std::int64_t> year = core::intAt(*record, "year");
        const std::vector<int>& years = whiteLossYears();
        // A year outside the offered ones leaves the form at its default of 2025. The test is made
        // on the 64-bit value, so the cast cannot cut off a large number.
        if (year && std::find(years.begin(), years.end(), *year) != years.end()) form.year = static_cast<int>(*year);
        form.kind = sectionChoiceOr(whiteLossKinds(), recordText(*record, "kind"), "business_disaster");
        // The box is restored from the special basis, not from ten_percent_test_confirmed, so the
        // two have to be written together as whiteLossRecord does.
        form.tenPercent = recordText(*record, "special_basis") == "ten_percent";
    }
    form.fiveYear = recordFlag(record, "five_year_extension");
    return form;
}

bool whiteLossFieldShown(const WhiteLossForm& form, std::string_view key) {
    return key == "original_loss" || key == "previously_used" || form.fiveYear;
}

bool whiteLossTenPercentShown(const WhiteLossForm& form) {
    return form.fiveYear && form.kind != "casualty" && form.year >= 2024;
}

SectionProblems whiteLossProblems(const WhiteLossForm& form) {
    // The extension's two fields carry no rule of their own: the calculator judges them.
    return sectionFieldProblems(whiteLossAmountFields(), form.texts, {}, whiteLossMessages());
}

// Call it only for a form that whiteLossProblems has passed, since amountText throws on a blank or
// malformed amount.
core::Json whiteLossRecord(const WhiteLossForm& form, const std::string& id) {
    core::Json record = core::Json::object();
    record["id"] = id;
    record["year"] = form.year;
    record["kind"] = form.kind;
    record["original_loss"] = amountText(form.texts, "original_loss");
    record["previously_used"] = amountText(form.texts, "previously_used");
    // Declarations the form does not ask for one by one. saveWhiteLoss builds a record only with
    // form.confirmed set.
    for (const char* key : {"white_return", "original_return_filed", "continuous_returns_filed",
                            "supporting_documents_confirmed"}) {
        record[key] = true;
    }
    record["five_year_extension"] = form.fiveYear;
    if (form.fiveYear) {
        // The tick may be left over from an earlier choice of kind or year, so it counts only
        // while its box is shown.
        const bool tenPercent = whiteLossTenPercentShown(form) && form.tenPercent;
        record["disaster_date"] = trimmedText(form.texts, "disaster_date");
        record["specified_disaster_confirmed"] = true;
        record["designation_reference"] = trimmedText(form.texts, "designation_reference");
        // A casualty takes precedence. With the box ticked, a variable_income loss of 2024 gives
        // ten_percent, while the same loss of 2023 gives disaster_asset because the box does not
        // apply to that year.
        record["special_basis"] = form.kind == "casualty" ? "casualty" : tenPercent ? "ten_percent" : "disaster_asset";
        if (tenPercent) record["ten_percent_test_confirmed"] = true;
    }
    return record;
}

namespace {

const core::Json& noIncome() {
    static const core::Json income = {{"ordinary", 0}};
    return income;
}

} // namespace

// An empty result without problems means the confirmation is missing. A refusal by the calculator
// leaves as an exception, before save.record is set.
WhiteLossSave saveWhiteLoss(const WhiteLossForm& form, const core::Json* edited, RecordIdClock& ids) {
    WhiteLossSave save;
    save.problems = whiteLossProblems(form);
    // An unticked form builds nothing; the dialog says so.
    if (!save.problems.empty() || !form.confirmed) return save;
    std::string id = edited ? recordText(*edited, "id") : std::string();
    // An edited loss keeps its id; a new one is drawn only when there is none, and not before the
    // field checks have passed.
    if (id.empty()) id = ids.next("LOSS");
    core::Json record = whiteLossRecord(form, id);
    etax::lossCarry2026(noIncome(), core::Json::array({record}));
    save.record = std::move(record);
    return save;
}

std::string whiteLossRowTitle(const core::Json& record) {
    const std::string kind = recordText(record, "kind");
    // A kind that is not recognised gets the disaster label, in line with the fallback
    // whiteLossForm uses when the same record is opened.
    const PickedText label = kind == "variable_income" ? PickedText{"Renda variável elegível", "変動所得"}
                             : kind == "casualty"      ? PickedText{"Sinistro pessoal (雑損失)", "雑損失"}
                                                       : PickedText{"Bens atingidos por desastre", "被災事業用資産"};
    std::string title = recordText(record, "year") + " · " + label.text();
    if (recordFlag(&record, "five_year_extension")) title += tr(" · 5 anos");
    return title;
}

std::string whiteLossRowSubtitle(const core::Json& record) {
    return recordYen(record, "original_loss") + " / " + tr("já utilizado") + " " +
           recordYen(record, "previously_used");
}

// Replaces the whole carryforward list in a copy of the section map. The check comes first, so a
// refused list never reaches the result, and an empty list is stored as an empty array.
core::Json saveWhiteCarry(const core::Json& copy, const std::vector<core::Json>& losses) {
    const core::Json list(losses);
    etax::lossCarry2026(noIncome(), list);
    core::Json result = copy;
    result["carryforward"] = list;
    return result;
}

} // namespace app
