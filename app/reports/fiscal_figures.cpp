/*
 * Holds the table of yearly fiscal figures and carries their values between the year's JSON map
 * and memory. Reading and writing walk the same table, so a row added there is both loaded and
 * saved without further code. A figure without a value is left out on both sides rather than
 * stored as zero. The remaining functions give labels, places on the sheet, file names and the
 * years to choose from.
 */
#include "app/reports/fiscal_figures.h"

#include <functional>
#include <set>

#include "app/i18n/app_language.h"

namespace app {
namespace {

using S = FiscalSection;

// The keys are the names under which the values are stored, so renaming one would leave figures
// already saved unread. Several labels appear in both the national and the resident section, and
// there only the key tells the rows apart. One row more than fiscalFieldCount fails to compile;
// one row fewer would leave an empty field at the end.
const std::array<FiscalField, fiscalFieldCount> fields{{
    {"businessGross", S::income, "事業（営業等）収入", "Receita bruta da atividade"},
    {"businessNet", S::income, "事業（営業等）所得", "Resultado fiscal da atividade"},
    {"miscellaneousGross", S::income, "雑（業務）収入", "Receita de atividade complementar"},
    {"miscellaneousNet", S::income, "雑（業務）所得", "Resultado da atividade complementar após despesas"},
    {"salaryGross", S::income, "給与収入", "Salário bruto"},
    {"salaryNet", S::income, "給与所得", "Rendimento salarial após a dedução salarial"},
    {"salaryWithheld", S::national, "給与の源泉徴収税額", "Imposto nacional retido no salário"},
    {"totalWithheld", S::national, "源泉徴収税額", "Imposto nacional retido total confirmado"},
    {"nationalSocial", S::national, "社会保険料控除", "Dedução de seguro social"},
    {"nationalLife", S::national, "生命保険料控除", "Dedução de seguro de vida"},
    {"nationalEarthquake", S::national, "地震保険料控除", "Dedução de seguro contra terremoto"},
    {"nationalSpouse", S::national, "配偶者控除・配偶者特別控除", "Dedução de cônjuge aplicável"},
    {"nationalDependents", S::national, "扶養控除", "Dedução de dependentes"},
    {"nationalBasic", S::national, "基礎控除", "Dedução básica"},
    {"nationalMedical", S::national, "医療費控除", "Dedução de despesas médicas"},
    {"nationalDonation", S::national, "寄附金控除", "Dedução de doações"},
    {"nationalDue", S::national, "納める税金", "Imposto nacional a pagar"},
    {"nationalRefund", S::national, "還付される税金", "Restituição de imposto nacional"},
    {"residentSocial", S::resident, "社会保険料控除", "Dedução de seguro social"},
    {"residentLife", S::resident, "生命保険料控除", "Dedução de seguro de vida"},
    {"residentEarthquake", S::resident, "地震保険料控除", "Dedução de seguro contra terremoto"},
    {"residentSpouse", S::resident, "配偶者控除・配偶者特別控除", "Dedução de cônjuge aplicável"},
    {"residentDependents", S::resident, "扶養控除", "Dedução de dependentes"},
    {"residentBasic", S::resident, "基礎控除", "Dedução básica"},
    {"residentMedical", S::resident, "医療費控除", "Dedução de despesas médicas"},
    {"residentFinal", S::resident, "年税額", "Imposto anual conforme o aviso oficial"},
}};

} // namespace

std::string fiscalSectionLabel(FiscalSection section) {
    switch (section) {
    case S::income: return tr("Rendimentos do ano");
    case S::national: return tr("Imposto de renda nacional · 所得税");
    case S::resident: return tr("Imposto municipal e provincial · 住民税");
    }
    // Reached only by a value outside the three sections. Without a default case, the compiler can
    // warn when a new section has no label.
    return {};
}

const std::array<FiscalField, fiscalFieldCount>& fiscalFields() { return fields; }

bool fiscalFieldAllowsNegative(std::string_view key) { return key == "businessNet" || key == "miscellaneousNet"; }

std::string fiscalFieldLabel(const FiscalField& field) {
    if (AppLanguage::isJapanese()) return std::string(field.japanese);
    return translateFiscal(AppLanguage::selected(), field.portuguese) + " · " + std::string(field.japanese);
}

FiscalFigures readFiscalFigures(const core::Json& fiscalYear) {
    FiscalFigures figures;
    // Unlike the figures below, the profile has no pending state: when no integer can be read it
    // becomes 0.
    figures.incomeProfile = core::asInt64(core::valueAt(fiscalYear, "incomeProfile")).value_or(0);
    for (const auto& field : fields)
        if (const auto value = core::asInt64(core::valueAt(fiscalYear, field.key)))
            figures.values[std::string(field.key)] = *value;
    return figures;
}

core::Json writeFiscalFigures(const core::Json& current, const FiscalFigures& figures) {
    // Starting from a copy carries over the keys that are not in the table. Anything other than an
    // object, such as null for a year without data, gives way to an empty one.
    core::Json out = current.is_object() ? current : core::Json::object();
    out["incomeProfile"] = figures.incomeProfile;
    for (const auto& field : fields) {
        const std::string key(field.key);
        // A missing figure is erased, not skipped, or a value the user cleared would survive from
        // the stored map. With businessNet stored as 500 and absent from figures, the key is gone
        // afterwards; with 0 in figures, 0 is written.
        if (const auto found = figures.values.find(key); found != figures.values.end())
            out[key] = found->second;
        else
            out.erase(key);
    }
    return out;
}

const std::vector<NationalMirrorField>& nationalMirrorFields() {
    // The places form two columns, at x 278 and x 643, with y growing down each. The list is built
    // on the first call, and the reference stays valid until the program ends.
    static const std::vector<NationalMirrorField> placed{
        {"businessGross", 278, 269},      {"salaryGross", 278, 351},       {"businessNet", 278, 497},
        {"salaryNet", 278, 601},          {"nationalSocial", 278, 746},    {"nationalLife", 278, 787},
        {"nationalEarthquake", 278, 808}, {"nationalSpouse", 278, 870},    {"nationalDependents", 278, 891},
        {"nationalBasic", 278, 932},      {"nationalMedical", 278, 995},   {"nationalDonation", 278, 1016},
        {"totalWithheld", 643, 539},      {"nationalDue", 643, 601},       {"nationalRefund", 643, 622},
    };
    return placed;
}

std::string fiscalSheetFileName(FiscalSection section, int year) {
    // Income and national share one name: for 2025 both give kakutei-conferencia-2025.pdf.
    return std::string(section == S::resident ? "juminzei" : "kakutei") + "-conferencia-" + std::to_string(year) + ".pdf";
}

std::vector<int> fiscalYearsOffered(int year, const std::vector<int>& years, int currentYear) {
    // The set drops repeated years and its reversed order puts the newest first. For year 1998,
    // years {2024} and current year 2002 the result is 2024, 2002, 2001, 2000, 1998; with no years
    // handed in it is 1998 alone.
    std::set<int, std::greater<>> offered{year};
    offered.insert(years.begin(), years.end());
    if (!years.empty())
        for (int y = currentYear; y >= 2000; --y) offered.insert(y);
    return {offered.begin(), offered.end()};
}

} // namespace app
