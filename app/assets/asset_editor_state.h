#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/store/entry.h"
#include "app/store/fixed_asset.h"
#include "core/civil_time.h"
#include "core/json.h"

namespace app {

// The working values of the asset editor: one per field, set once when the
// editor opens, then changed only by the user's actions and by saving.
// Number fields hold their text as typed.
struct AssetEditorState {
    std::string id;  // made once per opening, so saving again rewrites the same record
    std::string name;
    std::string cost;
    std::string life = "4";
    std::string quantity = "1";
    std::string percent = "100";
    std::vector<core::Json> usageEvents;
    bool monthlyUsage = false;
    std::array<std::int64_t, 12> monthlyPercents{100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100, 100};
    std::string age = "0";
    std::string priorYear;
    bool privateBeforeBusiness = false;
    std::string privateLife;
    std::string prior = "0";
    std::string revised;
    std::string manual;
    std::string sale;
    std::string notes;
    std::string kind = "computer";
    DepreciationMethod method = DepreciationMethod::linear;
    core::CivilDate purchaseDate{};
    core::CivilDate useDate{};
    std::optional<core::CivilDate> disposal;
    std::string disposalReason = "Venda";
    bool used = false;
    bool simplifiedUsed = false;
    bool usedConfirmed = false;
    std::string usedLegal;
    std::string usedPrice = "0";
    std::string usedCapital = "0";
    bool special = false;
    bool shortLife = false;
    bool rental = false;
    bool mainRental = false;
    bool recordPayment = false;
    std::vector<std::string> links;
    std::vector<std::pair<std::string, std::int64_t>> allocations;
    bool methodChosen = false;
};

// The initial values for the edited asset, or for a new one (from a purchase
// entry, or from nothing). today is the local calendar date: dates are days,
// never instants, so the same day for purchase and use always passes.
AssetEditorState initialAssetEditorState(const FixedAsset* asset, const Entry* entry, std::int64_t year,
                                         bool offerPaymentRecord, std::string newId, core::CivilDate today);

// The check of a number field: none when it passes, else "Informe um valor
// entre {0} e {1}." (translated); an amount in yen (yen) with cents or
// misplaced separators is told so instead.
std::optional<std::string> numberFieldError(const std::string& text, std::int64_t min, std::int64_t max,
                                            bool optional = false, bool yen = false);

// The method the editor proposes for a new asset from cost and quantity;
// none when nothing is proposed (an edited asset, a chosen method, land,
// unreadable numbers).
std::optional<DepreciationMethod> suggestedAssetMethod(const AssetEditorState& state, bool editing);

// What picking a kind, a purchase date or switching "used" changes.
void chooseAssetKind(AssetEditorState& state, const std::string& kindId);
void choosePurchaseDate(AssetEditorState& state, core::CivilDate date);
void switchUsedAsset(AssetEditorState& state, bool used, const FixedAsset* asset);

// The help text of a method, in the user's language.
std::string assetMethodHelp(DepreciationMethod method);

// The record the editor saves, or the user text that stops the save (the
// record's own validation included). May rewrite state.life (simplified life
// of a used asset).
struct EditedAsset {
    std::optional<FixedAsset> asset;
    std::optional<std::string> error;
};
EditedAsset buildEditedAsset(AssetEditorState& state, const FixedAsset* original, std::int64_t year);

} // namespace app
