#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sections/etax_casualty_record.h"
#include "app/sections/etax_rental_record.h"
#include "app/sections/section_frame.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

const SectionFields& annuityFields();
const SectionFieldMessages& annuityMessages();
const SectionFields& annuityPaymentFields();

const std::vector<SectionChoice>& annuityKinds();
const std::vector<SectionChoice>& annuityLaws();
const std::vector<SectionChoice>& annuityCalculations();
const std::vector<SectionChoice>& annuitySexes();

// One inherited annuity, as its dialog holds it.
struct AnnuityForm {
    core::Json record;  // the opened record, its unknown keys kept
    SectionTexts texts;
    std::string annuityKind = "fixed";
    std::string law = "new";
    std::string calculation = "contract";
    std::string sex = "female";
    bool settlement = false;
    bool arrears = false;
    bool confirmed = false;
    std::vector<core::Json> payments;
};

AnnuityForm annuityForm(const core::Json* record);
bool annuityFieldShown(const AnnuityForm& form, std::string_view key);
// The choices of the contract and the payment block show without a lump sum.
bool annuityChoicesShown(const AnnuityForm& form);
bool annuitySexShown(const AnnuityForm& form);
bool annuityPaymentsShown(const AnnuityForm& form);
bool annuityArrearsShown(const AnnuityForm& form);

RecordSave saveAnnuity(const AnnuityForm& form, RecordIdClock& ids);
RecordSave saveAnnuityPayment(const SectionTexts& texts);
// The two lines of a payment in the list.
std::string annuityPaymentLine(const core::Json& payment);
std::string annuityPaymentDetail(const core::Json& payment);

inline constexpr std::string_view kAnnuityRefusalJapanese =
    "契約・証明書の支払総額、適用区分と各支払の年月日・月数・金額を確認してください。";

} // namespace app
