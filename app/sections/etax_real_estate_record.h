#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/sections/etax_casualty_record.h"
#include "app/sections/etax_realty_fields.h"
#include "app/sections/etax_rental_record.h"
#include "core/json.h"

namespace app {

class RecordIdClock;

const RealtyFields& saleFields();
// The certified values a fractional 5 % estimate or wear of a building
// needs, with the reference of their assessment.
const RealtyFields& saleCertifiedFields();
const RealtyFields& saleCostFields();
const RealtyFields& saleReceiptFields();

const std::vector<SectionChoice>& saleKinds();
const std::vector<SectionChoice>& saleUsages();
const std::vector<SectionChoice>& saleCategories(std::string_view kind);
const std::vector<SectionChoice>& saleCostKinds();

// One sale, as its dialog holds it.
struct SaleForm {
    SectionTexts texts;  // the sale's fields and the certified ones
    std::string kind = "land";
    std::string usage = "unused";
    std::string category = "residential_land";
    bool useEstimatedCost = false;
    std::vector<core::Json> costs;
    std::vector<core::Json> receipts;
    bool confirmed = false;
    // Set when the calculator found the wear of the building fractional.
    bool depreciationFractional = false;
};

SaleForm saleForm(const core::Json* row);
// A category outside the kind's table becomes the table's first code.
void settleSaleCategory(SaleForm& form);
// Whether a certified field shows now: when the calculator will need it or
// it already holds a value.
bool saleCertifiedShown(const SaleForm& form, std::string_view key);

RecordSave saveSale(SaleForm& form, const core::Json* edited, RecordIdClock& ids);
RecordSave saveSaleCost(const std::string& kind, const SectionTexts& texts);
RecordSave saveSaleReceipt(const SectionTexts& texts);
// The list's check: ids unique, every sale as the sale check has it.
void checkSales(const std::vector<core::Json>& sales);

} // namespace app
