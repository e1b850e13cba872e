/*
 * Checks how a fixed-asset record is read from JSON, validated, written back and used for
 * depreciation and tax-relief figures. Most tests take one valid base record, override a few keys
 * and compare the message raised by FixedAsset::fromJson, with "(accepted)" standing for no
 * refusal. Badly typed or unparsable data raises exceptions of other types, which are tested apart
 * from the business rules. The later tests follow relief links, where an asset must agree with the
 * facts of an exchange and its tax cost is derived from them. The last one guards the tables of
 * asset kinds and depreciation methods.
 */
#include "app/store/fixed_asset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/errors.h"
#include "support/user_refusals.h"

namespace app {
namespace {

// Asset ids are "bem-", 32 lower-case hex digits and ".json". The second id serves as the other
// party of a relief link and, in one case, as an id of the wrong kind for a payment.
const std::string kFixedAssetId = "bem-0123456789abcdef0123456789abcdef.json";
const std::string kOtherId = "bem-ffffffffffffffffffffffffffffffff.json";
// These texts are compared character by character with what the user would see, so the unusual
// spacing in kMonthly has to stay as it is unless the message itself changes with it.
const std::string kGeneral = "Confira os dados do bem, as datas e os valores.";
const std::string kMonthly = "Informe os12 percentuais mensais entre0 e100.";
const std::string kOrder = "Conversões devem alternar usos, em datas crescentes e anteriores à baixa. / "
                           "転用は用途を交互にし、除却前の日付順で登録してください。";

// Holds just the required keys. Many limits below depend on its numbers: cost 200,000, purchase on
// 2026-01-10, use from 2026-02-01 and a life of 4 years.
core::Json baseRecord() {
    return core::Json{{"id", kFixedAssetId},           {"name", "Notebook"},       {"kind", "computer"},
                      {"cost", 200'000},     {"purchaseDate", "2026-01-10"}, {"useDate", "2026-02-01"},
                      {"life", 4},           {"method", "linear"}};
}

// Later changes overwrite or add keys but cannot remove one; a test that needs a key missing has
// to erase it from the record itself.
core::Json with(std::initializer_list<std::pair<const char*, core::Json>> changes) {
    core::Json record = baseRecord();
    for (const auto& [key, value] : changes) record[key] = value;
    return record;
}

// Pads the number to 32 hex digits, so 1 becomes 31 zeros and a 1. The buffer has 33 places to
// leave room for the terminating null.
std::string entryId(int n) {
    char hex[33];
    std::snprintf(hex, sizeof hex, "%032x", n);
    return std::string("lancamento-") + hex + ".json";
}

// With repeatFirst the second id repeats number 0, which yields a duplicate only when count is at
// least 2.
core::Json entryIds(int count, bool repeatFirst = false) {
    core::Json ids = core::Json::array();
    for (int i = 0; i < count; ++i) ids.push_back(entryId(repeatFirst && i == 1 ? 0 : i));
    return ids;
}

// The default reason lets the date and order cases pass the reason check, so that only the point
// under test can fail.
core::Json event(const char* date, const char* usage, const char* reason = "mudança de uso") {
    return core::Json{{"date", date}, {"usage", usage}, {"reason", reason}};
}

TEST(FixedAssetTest, RequiredKeysAloneReadWithDefaultsAndWriteBackInOrder) {
    const FixedAsset asset = FixedAsset::fromJson(baseRecord());
    EXPECT_EQ(asset.quantity, 1);
    EXPECT_EQ(asset.businessPercent, 100);
    EXPECT_EQ(asset.priorDepreciation, 0);
    EXPECT_FALSE(asset.confirmed || asset.used || asset.rental);
    // Fixes both key order and defaults of the stored form. Dates gain a midnight time, empty maps
    // and lists are written out, and unset optional values such as disposalDate and
    // firstCalculationYear are left out entirely.
    EXPECT_EQ(core::compactJson(asset.toJson()),
              R"({"id":")" + kFixedAssetId +
                  R"(","name":"Notebook","kind":"computer","cost":200000,"purchaseDate":"2026-01-10T00:00:00.000",)"
                  R"("useDate":"2026-02-01T00:00:00.000","life":4,"method":"linear","quantity":1,"businessPercent":100,)"
                  R"("monthlyBusinessPercents":{},"percentChanges":{},"manualCharges":{},"priorDepreciation":0,)"
                  R"("disposalReason":"","purchaseEntryIds":[],"purchaseAllocations":{},"confirmed":false,"used":false,)"
                  R"("elapsedMonths":0,"shortLife":false,"specialEligible":false,"rental":false,)"
                  R"("mainRentalBusiness":false,"notes":"","usage":"commercial"})");
}

TEST(FixedAssetTest, StoredFormRoundTripsAndDropsForeignKeys) {
    // Fills the optional fields together, so a field forgotten in either reading or writing has a
    // chance to show up. The use date already has the stored form with a time, which reading must
    // accept as well as the bare date.
    core::Json record = with({{"useDate", "2026-02-01T00:00:00.000"},
                              {"monthlyBusinessPercents", core::Json{{"2027", core::Json::array({50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50, 50})}}},
                              {"percentChanges", core::Json{{"2028", 80}}},
                              {"firstCalculationYear", 2026},
                              {"disposalDate", "2029-03-31"},
                              {"saleValue", 1000},
                              {"purchaseEntryIds", entryIds(2)},
                              {"purchaseAllocations", core::Json{{entryId(1), 5000}}},
                              {"usageEvents", core::Json::array({event("2027-05-01", "private")})},
                              {"privateConversion", core::Json{{"confirmed", true}, {"statutory_life", 4}}},
                              {"wifiRevision", 12},
                              {"somethingElse", "x"}});
    const FixedAsset first = FixedAsset::fromJson(record);
    EXPECT_EQ(first.disposalDate, core::parseDateOnly("2029-03-31"));
    const core::Json written = first.toJson();
    EXPECT_EQ(core::find(written, "wifiRevision"), nullptr);
    EXPECT_EQ(core::find(written, "somethingElse"), nullptr);
    EXPECT_EQ(core::stringAt(written, "disposalDate"), "2029-03-31T00:00:00.000");
    // Compares the written form with its own re-read and not with the input, because the first
    // read drops foreign keys and rewrites the dates. After that one pass the text must no longer
    // change.
    EXPECT_EQ(core::compactJson(FixedAsset::fromJson(written).toJson()), core::compactJson(written));
}

TEST(FixedAssetTest, ValidationRules) {
    core::Json relief{{"role", "source"}, {"other_id", kOtherId}, {"facts", core::Json::object()}};
    // Points the link at the id of the record that carries it, since an asset cannot be its own
    // counterpart in an exchange.
    core::Json selfRelief = relief;
    selfRelief["other_id"] = kFixedAssetId;
    core::Json oddRole = relief;
    oddRole["role"] = "exchange";
    // The parentheses select the vector constructor that repeats a value, so months(12, 50) is
    // twelve times 50.
    const auto months = [](std::size_t count, int value) { return core::Json(std::vector<int>(count, value)); };
    struct Case {
        const char* what;
        core::Json record;
        std::string message;
    };
    // Each refused case aims at one rule and keeps the rest valid. 1,000,000 divided by 3 leaves a
    // remainder, while 4 gives 250,000 each; 20,002 divides evenly by 10,001, so only the 10,000
    // cap can refuse it. The 1899 purchase has its use date in 1900 to keep the date order right.
    // In the manual charge case, 2026 is the use year but lies before the first calculation year
    // of 2027.
    const std::vector<Case> cases = {
        {"name of 100", with({{"name", std::string(100, 'n')}}), "(accepted)"},
        {"name of 101", with({{"name", std::string(101, 'n')}}), kGeneral},
        {"name of blanks", with({{"name", "  \t "}}), kGeneral},
        {"unknown kind", with({{"kind", "boat"}}), kGeneral},
        {"id in upper case", with({{"id", "bem-0123456789ABCDEF0123456789abcdef.json"}}), kGeneral},
        {"largest cost", with({{"cost", 999'999'999'999}}), "(accepted)"},
        {"cost too large", with({{"cost", 1'000'000'000'000}}), kGeneral},
        {"cost zero", with({{"cost", 0}}), kGeneral},
        {"quantity not dividing the cost", with({{"cost", 1'000'000}, {"quantity", 3}}), kGeneral},
        {"quantity dividing the cost", with({{"cost", 1'000'000}, {"quantity", 4}}), "(accepted)"},
        {"quantity over 10000", with({{"cost", 20'002}, {"quantity", 10'001}}), kGeneral},
        {"life 0", with({{"life", 0}}), kGeneral},
        {"life 101", with({{"life", 101}}), kGeneral},
        {"business percent 101", with({{"businessPercent", 101}}), kGeneral},
        {"prior depreciation over cost", with({{"priorDepreciation", 200'001}}), kGeneral},
        {"notes of 501", with({{"notes", std::string(501, 'x')}}), kGeneral},
        {"disposal reason of 101", with({{"disposalReason", std::string(101, 'x')}}), kGeneral},
        {"elapsed months 2401", with({{"elapsedMonths", 2401}}), kGeneral},
        {"20 payment ids", with({{"purchaseEntryIds", entryIds(20)}}), "(accepted)"},
        {"21 payment ids", with({{"purchaseEntryIds", entryIds(21)}}), kGeneral},
        {"repeated payment id", with({{"purchaseEntryIds", entryIds(2, true)}}), kGeneral},
        {"payment id of another kind", with({{"purchaseEntryIds", core::Json::array({kOtherId})}}), kGeneral},
        {"allocation of an unlinked payment", with({{"purchaseAllocations", core::Json{{entryId(0), 10}}}}), kGeneral},
        {"allocation of 0", with({{"purchaseEntryIds", entryIds(1)}, {"purchaseAllocations", core::Json{{entryId(0), 0}}}}), kGeneral},
        {"use before purchase", with({{"useDate", "2026-01-09"}}), kGeneral},
        {"purchase in 1899", with({{"purchaseDate", "1899-12-31"}, {"useDate", "1900-01-01"}}), kGeneral},
        {"use in 2101", with({{"useDate", "2101-01-01"}}), kGeneral},
        {"first year before the use year", with({{"firstCalculationYear", 2025}}), kGeneral},
        {"first year on the use year", with({{"firstCalculationYear", 2026}}), "(accepted)"},
        {"disposal on the use date", with({{"disposalDate", "2026-02-01"}}), "(accepted)"},
        {"disposal before the use date", with({{"disposalDate", "2026-01-31"}}), kGeneral},
        {"revised basis 0", with({{"revisedBasis", 0}}), kGeneral},
        {"negative sale value", with({{"saleValue", -1}}), kGeneral},
        {"percent change before the use year", with({{"percentChanges", core::Json{{"2025", 50}}}}), kGeneral},
        {"percent change of 101", with({{"percentChanges", core::Json{{"2027", 101}}}}), kGeneral},
        {"manual charge before the first year", with({{"firstCalculationYear", 2027}, {"manualCharges", core::Json{{"2026", 1}}}}), kGeneral},
        {"manual charge over the cost", with({{"manualCharges", core::Json{{"2026", 200'001}}}}), kGeneral},
        {"11 monthly percents", with({{"monthlyBusinessPercents", core::Json{{"2026", months(11, 50)}}}}), kMonthly},
        {"monthly year 2101", with({{"monthlyBusinessPercents", core::Json{{"2101", months(12, 50)}}}}), kMonthly},
        {"monthly year before use", with({{"monthlyBusinessPercents", core::Json{{"2025", months(12, 50)}}}}), kMonthly},
        {"monthly percent of 101", with({{"monthlyBusinessPercents", core::Json{{"2026", months(12, 101)}}}}), kMonthly},
        {"monthly on an immediate asset", with({{"method", "immediate"}, {"monthlyBusinessPercents", core::Json{{"2026", months(12, 50)}}}}),
         "A dedução imediata utiliza o percentual na aquisição; não use a média mensal."},
        {"relief with an unknown role", with({{"fiscalRelief", oddRole}}), "Vínculo de diferimento patrimonial inválido."},
        {"relief pointing at itself", with({{"fiscalRelief", selfRelief}}), "Vínculo de diferimento patrimonial inválido."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Reading validates at once, so no separate call is needed and an invalid record never
        // becomes a FixedAsset.
        EXPECT_EQ(refusalOrParseErrorOf([&] { FixedAsset::fromJson(c.record); }), c.message);
    }
}

TEST(FixedAssetTest, SimplifiedUsedLife) {
    const std::string refused = "Confira os dados e as condições da vida útil simplificada do bem usado.";
    // Six-year asset bought 24 months old: (60 × 6 − 4 × 24) / 60 = 4 years.
    const core::Json info{{"confirmed", true}, {"statutory_life", 6}, {"acquisition_cost", 200'000}, {"capital_spending", 0}};
    core::Json unconfirmed = info;
    unconfirmed["confirmed"] = false;
    // One unit above the base cost of 200,000, the smallest excess that must be refused.
    core::Json dearer = info;
    dearer["acquisition_cost"] = 200'001;
    struct Case {
        const char* what;
        core::Json record;
        std::string message;
    };
    // The formula gives 264 / 60 = 4.4, so 4 whole years, which is the life in the base record.
    // Life is therefore compared with the computed value, and 5 is refused. The asset must also be
    // marked as used and the information confirmed.
    const std::vector<Case> cases = {
        {"consistent", with({{"used", true}, {"elapsedMonths", 24}, {"usedLifeInfo", info}}), "(accepted)"},
        {"other life", with({{"used", true}, {"elapsedMonths", 24}, {"life", 5}, {"usedLifeInfo", info}}), refused},
        {"not used", with({{"elapsedMonths", 24}, {"usedLifeInfo", info}}), refused},
        {"not confirmed", with({{"used", true}, {"elapsedMonths", 24}, {"usedLifeInfo", unconfirmed}}), refused},
        {"acquisition above cost", with({{"used", true}, {"elapsedMonths", 24}, {"usedLifeInfo", dearer}}), refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOrParseErrorOf([&] { FixedAsset::fromJson(c.record); }), c.message);
    }
}

TEST(FixedAssetTest, ConversionEvents) {
    const std::string reasonMessage = "Informe o motivo da conversão / 転用理由を入力してください。";
    const std::string dateMessage = "Data da conversão inválida / 転用日を確認してください。";
    const std::string ordinary =
        "Este histórico automático exige depreciação ordinária; não substitui regras de bens já deduzidos "
        "integralmente ou agrupados. / 通常の減価償却資産を選択してください。";
    // Wraps the events in a JSON array, including when there is only one.
    const auto events = [](std::vector<core::Json> list) { return core::Json(list); };
    struct Case {
        const char* what;
        core::Json record;
        std::string message;
    };
    // An asset starts in business use, so the first event has to be "private" and the uses
    // alternate from there. Dates must be strictly after the use date, strictly increasing and
    // strictly before any disposal; equality is refused in all three places. Event dates are
    // stricter than the asset's own dates: a time part is not allowed. The pooled case has a valid
    // event, so the method alone causes its refusal.
    const std::vector<Case> cases = {
        {"withdrawal and re-entry",
         with({{"usageEvents", events({event("2026-06-01", "private"), event("2027-01-01", "business")})}}), "(accepted)"},
        {"withdrawal on the use date", with({{"usageEvents", events({event("2026-02-01", "private")})}}), kOrder},
        {"two events on one day",
         with({{"usageEvents", events({event("2026-06-01", "private"), event("2026-06-01", "business")})}}), kOrder},
        {"first event a re-entry", with({{"usageEvents", events({event("2026-06-01", "business")})}}), kOrder},
        {"two withdrawals",
         with({{"usageEvents", events({event("2026-06-01", "private"), event("2026-07-01", "private")})}}), kOrder},
        {"unknown use", with({{"usageEvents", events({event("2026-06-01", "rental")})}}), kOrder},
        {"on the disposal date",
         with({{"disposalDate", "2026-06-01"}, {"usageEvents", events({event("2026-06-01", "private")})}}), kOrder},
        {"blank reason", with({{"usageEvents", events({event("2026-06-01", "private", " \t")})}}), reasonMessage},
        {"no real day", with({{"usageEvents", events({event("2026-02-30", "private")})}}), dateMessage},
        {"one-digit month", with({{"usageEvents", events({event("2026-6-01", "private")})}}), dateMessage},
        {"date with a time", with({{"usageEvents", events({event("2026-06-01T00:00:00", "private")})}}), dateMessage},
        {"date missing", with({{"usageEvents", events({core::Json{{"usage", "private"}, {"reason", "x"}}})}}), dateMessage},
        {"pooled asset with an event", with({{"method", "pooled"}, {"usageEvents", events({event("2026-06-01", "private")})}}), ordinary},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOrParseErrorOf([&] { FixedAsset::fromJson(c.record); }), c.message);
    }
}

TEST(FixedAssetTest, MalformedMapsFailTheRead) {
    // A missing required key is reported as a type error, the same as a value of the wrong type,
    // and no default is used for it.
    core::Json noCost = baseRecord();
    noCost.erase("cost");
    EXPECT_THROW(FixedAsset::fromJson(noCost), core::TypeError);
    EXPECT_THROW(FixedAsset::fromJson(with({{"cost", "200000"}})), core::TypeError);
    // Amounts must be JSON integers; a floating-point number is refused even when it has no
    // fraction.
    EXPECT_THROW(FixedAsset::fromJson(with({{"cost", 200000.0}})), core::TypeError);
    // An unknown method fails with an argument error, unlike an unknown kind, which gets the
    // general refusal message.
    EXPECT_THROW(FixedAsset::fromJson(with({{"method", "straight"}})), core::ArgumentError);
    EXPECT_THROW(FixedAsset::fromJson(with({{"useDate", "fevereiro"}})), core::FormatException);
    // The keys of the yearly maps are text that must parse as a year, so "20x6" fails before any
    // range check on the percentage.
    EXPECT_THROW(FixedAsset::fromJson(with({{"percentChanges", core::Json{{"20x6", 50}}}})), core::FormatException);
    EXPECT_THROW(FixedAsset::fromJson(with({{"usageEvents", core::Json::array({"2026-06-01"})}})), core::TypeError);
    EXPECT_THROW(FixedAsset::fromJson(with({{"confirmed", "yes"}})), core::TypeError);
}

TEST(FixedAssetTest, EffectiveMethodAndAllocation) {
    // Both records enter use on 2007-04-01 and are stored as linear, so the purchase date alone
    // decides. Bought on March 31 the asset falls under the old linear method; bought one day
    // later it stays linear.
    EXPECT_EQ(FixedAsset::fromJson(with({{"purchaseDate", "2007-03-31"}, {"useDate", "2007-04-01"}})).effectiveMethod(),
              DepreciationMethod::oldLinear);
    EXPECT_EQ(FixedAsset::fromJson(with({{"purchaseDate", "2007-04-01"}, {"useDate", "2007-04-01"}})).effectiveMethod(),
              DepreciationMethod::linear);
    const FixedAsset asset = FixedAsset::fromJson(
        with({{"purchaseEntryIds", entryIds(2)}, {"purchaseAllocations", core::Json{{entryId(1), 5000}}}}));
    // A recorded allocation wins over the amount passed in.
    EXPECT_EQ(asset.allocation(entryId(1), 300'000), 5000);
    // Without a recorded allocation the amount counts up to the asset's cost: 300,000 is cut to
    // 200,000, while 150,000 is kept. The 5,000 allocated to the other payment is not subtracted.
    EXPECT_EQ(asset.allocation(entryId(0), 300'000), 200'000);
    EXPECT_EQ(asset.allocation(entryId(0), 150'000), 150'000);
}

TEST(FixedAssetTest, ReliefHistoryIsWalkedUpToSixteenLinks) {
    // Builds the chain from the inside out: the first link has no "previous", and each later one
    // wraps what was built so far. The result therefore has the newest link on the outside.
    const auto chain = [](int links) {
        core::Json link;
        for (int i = 0; i < links; ++i) {
            core::Json outer{{"role", "source"}, {"other_id", kOtherId}, {"facts", core::Json::object()}};
            if (i > 0) outer["previous"] = link;
            link = outer;
        }
        FixedAsset asset = FixedAsset::fromJson(baseRecord());
        // Set on the field after reading, so the validation in fromJson does not see the chain and
        // the limit is tested in the two getters themselves.
        asset.fiscalRelief = link;
        return asset;
    };
    // Source links do not change the asset's own figures, so after sixteen of them the answers are
    // still the base cost and the purchase date. The seventeenth link is refused rather than
    // ignored, which would return a figure from a history only partly read.
    EXPECT_EQ(chain(16).fiscalAcquisitionCost(), 200'000);
    EXPECT_EQ(chain(16).fiscalHoldingDate(), core::parseDateOnly("2026-01-10"));
    // The two getters word the same refusal differently, so each text is checked separately.
    EXPECT_EQ(refusalOrParseErrorOf([&] { chain(17).fiscalAcquisitionCost(); }),
              "Histórico de benefícios excede o limite verificável; preserve os dados para conferência.");
    EXPECT_EQ(refusalOrParseErrorOf([&] { chain(17).fiscalHoldingDate(); }), "Histórico de benefícios excede o limite verificável.");
}

// A building sold and replaced within the year (the relief calculator's own example).
core::Json replacementFacts() {
    // The amounts feed the checks below: 60,000,000 received plus 2,000,000 of acquisition
    // expenses makes the recorded cost of 62,000,000, and the sale value is the 50,000,000 given
    // up, without deducting transfer expenses.
    return core::Json{{"regime", "replacement37"}, {"outgoing_value", 50'000'000}, {"incoming_value", 60'000'000},
                      {"old_tax_basis", 10'000'000}, {"transfer_expenses", 1'000'000},
                      {"acquisition_expenses", 2'000'000}, {"not_in_inventory", true},
                      {"not_in_ordinary_income", true}, {"kind", "building"}, {"received_kind", "machinery"},
                      {"acquired", "2018-02-01"}, {"sale_date", "2026-05-10"},
                      {"replacement_acquired", "2026-06-01"}, {"replacement_use_date", "2026-07-01"},
                      {"combination", "airport"}, {"old_business_use", true}, {"new_business_use", true},
                      {"no_overlapping_relief", true}, {"eligible_sale_transaction", true},
                      {"eligible_purchase_transaction", true}, {"continued_business_use_confirmed", true},
                      {"documents_confirmed", true}, {"notification_required_completed", true},
                      {"notification_reference", "届出-2026-01"}, {"airport_zone_designated_from_20200401", true},
                      {"acquisition_outside_noise_zone", true}, {"new_domestic", true},
                      {"agricultural_urban_restriction_satisfied", true}};
}

TEST(FixedAssetTest, ReliefLinkedRecordsMustAgreeWithTheirFacts) {
    // Both links share the same facts and differ in role: the replacement is the asset that came
    // in, the source is the one that went out. The role decides which facts a record is held
    // against.
    const core::Json replacementLink{{"role", "replacement"}, {"other_id", kOtherId}, {"facts", replacementFacts()}};
    const core::Json sourceLink{{"role", "source"}, {"other_id", kOtherId}, {"facts", replacementFacts()}};
    // Kind, purchase date and the rest agree with the facts, leaving cost and use date for the
    // cases to vary. The facts say "machinery" where the asset kind is "machine".
    const auto received = [&](std::int64_t cost, const char* useDate) {
        return with({{"kind", "machine"}, {"life", 10}, {"cost", cost}, {"purchaseDate", "2026-06-01"},
                     {"useDate", useDate}, {"fiscalRelief", replacementLink}});
    };
    // The disposal date matches the sale date in the facts and the purchase date matches the
    // original acquisition. The cost of 12,000,000 differs from the old tax basis of 10,000,000
    // and is still accepted.
    const auto given = [&](std::int64_t saleValue) {
        return with({{"kind", "building"}, {"life", 22}, {"cost", 12'000'000}, {"purchaseDate", "2018-02-01"},
                     {"useDate", "2018-02-01"}, {"disposalDate", "2026-05-10"}, {"saleValue", saleValue},
                     {"fiscalRelief", sourceLink}});
    };
    const std::string acquisition =
        "Aquisição vinculada ao benefício: atualize os dois bens pelo formulário de troca/substituição.";
    const std::string disposal = "Baixa vinculada ao benefício: confira os dois bens no formulário de troca/substituição.";
    struct Case {
        const char* what;
        core::Json record;
        std::string message;
    };
    // A difference of one unit in cost or one day in use is enough for a refusal, so neither side
    // of an exchange can be edited alone once the link exists.
    const std::vector<Case> cases = {
        {"received asset as the facts say", received(62'000'000, "2026-07-01"), "(accepted)"},
        {"received asset at another cost", received(61'999'999, "2026-07-01"), acquisition},
        {"received asset used on another day", received(62'000'000, "2026-07-02"), acquisition},
        {"given asset as the facts say", given(50'000'000), "(accepted)"},
        {"given asset sold for another value", given(49'000'000), disposal},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(refusalOrParseErrorOf([&] { FixedAsset::fromJson(c.record); }), c.message);
    }
    const FixedAsset asset = FixedAsset::fromJson(received(62'000'000, "2026-07-01"));
    // The tax cost is well below the 62,000,000 recorded. It agrees with 80% of the old basis plus
    // transfer expenses (8,800,000), 20% of the value given (10,000,000), the 10,000,000 excess
    // received and the 2,000,000 of acquisition expenses. The holding date is the replacement's
    // own purchase date, not the 2018 date of the asset given up.
    EXPECT_EQ(asset.fiscalAcquisitionCost(), 30'800'000);
    EXPECT_EQ(asset.fiscalHoldingDate(), core::parseDateOnly("2026-06-01"));
    // A replacement link under an older source link is found through "previous".
    FixedAsset chained = asset;
    // The outer link has empty facts, so the unchanged result can only come from the nested
    // replacement.
    chained.fiscalRelief = core::Json{{"role", "source"}, {"other_id", kOtherId}, {"facts", core::Json::object()},
                                      {"previous", replacementLink}};
    EXPECT_EQ(chained.fiscalAcquisitionCost(), 30'800'000);
}

TEST(AssetKindTest, TableRows) {
    // Adding or removing a kind has to be matched here, which keeps a row from vanishing
    // unnoticed.
    ASSERT_EQ(assetKinds().size(), 23u);
    EXPECT_EQ(findAssetKind("dumpTruck")->category, "vehicles");
    EXPECT_EQ(findAssetKind("other")->category, "tools");
    // Land has a row but no life, so callers must test the optional before using it.
    EXPECT_FALSE(findAssetKind("land")->life.has_value());
    // The lookup is case-sensitive and returns a null pointer for an unknown name, which callers
    // have to check.
    EXPECT_EQ(findAssetKind("Computer"), nullptr);
    EXPECT_EQ(depreciationMethods().size(), 10u);
    // Methods are stored by name, so each name must lead back to its own value; two methods
    // sharing a name would fail here.
    for (const auto method : depreciationMethods()) EXPECT_EQ(methodFromName(methodName(method)), method);
}

} // namespace
} // namespace app
