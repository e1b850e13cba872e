/*
 * Holds the logic behind the asset form. initialAssetEditorState fills the form's texts and
 * switches from a record, a purchase entry or nothing; the choose and switch functions then keep
 * fields that depend on one another in step; buildEditedAsset turns the state back into a record
 * and lets the record validate itself. Number fields stay text until they are read through
 * wholeNumber, so an unreadable field has no value and mostly gets a fallback when the record is
 * built. Texts that stop a save are returned, not thrown.
 */
#include "app/assets/asset_editor_state.h"

#include <algorithm>
#include <charconv>

#include "app/assets/depreciation.h"
#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "app/shell/text_editing.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/legacy_depreciation.h"

namespace app {

namespace {

using depreciation_detail::yearOf;

// First day of the newer methods: a purchase on 31 March 2007 still gets oldLinear, one on 1 April
// gets linear.
constexpr core::CivilDate kOldMethodsEnd{std::chrono::year{2007}, std::chrono::month{4}, std::chrono::day{1}};

// The number fields take the program's amount input, so a pasted "1.500.000"
// reads as the number it shows.
std::optional<std::int64_t> wholeNumber(const std::string& text) {
    const YenReading reading = readWholeYen(core::trim(text));
    if (!reading.ok()) return std::nullopt;
    return reading.value;
}

std::string decimal(std::int64_t value) { return std::to_string(value); }

std::optional<std::int64_t> kindLife(const std::string& kindId) {
    const AssetKind* row = findAssetKind(kindId);
    if (!row || !row->life) return std::nullopt;
    return *row->life;
}

std::optional<std::int64_t> intInMap(const std::optional<core::Json>& map, std::string_view key) {
    if (!map) return std::nullopt;
    return core::intAt(*map, key);
}

// Replaces the year's value in place or appends it, so a year set through here is not added twice.
template <typename T>
void setYear(YearMap<T>& map, std::int64_t year, T value) {
    for (auto& [y, v] : map) {
        if (y == year) {
            v = std::move(value);
            return;
        }
    }
    map.emplace_back(year, std::move(value));
}

template <typename T>
void removeYear(YearMap<T>& map, std::int64_t year) {
    std::erase_if(map, [year](const auto& item) { return item.first == year; });
}

} // namespace

AssetEditorState initialAssetEditorState(const FixedAsset* asset, const Entry* entry, std::int64_t year,
                                         bool offerPaymentRecord, std::string newId, core::CivilDate today) {
    AssetEditorState s;
    if (asset) {
        s.id = asset->id;
        s.name = asset->name;
        s.cost = decimal(asset->cost);
        s.life = decimal(asset->life);
        s.quantity = decimal(asset->quantity);
        // The percentage in force in the review year, which is not necessarily the record's base
        // percentage; buildEditedAsset compares against the same value to tell whether the user
        // changed it.
        s.percent = decimal(assetPercent(*asset, year));
        s.usageEvents = asset->usageEvents;
        const auto* monthly = asset->monthlyPercentsOf(year);
        s.monthlyUsage = monthly != nullptr;
        // The state's array has exactly twelve places, so a list of another length is not copied;
        // the months then start from the year's percentage.
        if (monthly && monthly->size() == 12) {
            std::copy(monthly->begin(), monthly->end(), s.monthlyPercents.begin());
        } else {
            s.monthlyPercents.fill(assetPercent(*asset, year));
        }
        s.age = decimal(asset->elapsedMonths);
        if (asset->firstCalculationYear) s.priorYear = decimal(*asset->firstCalculationYear);
        s.privateBeforeBusiness = asset->privateConversion.has_value();
        if (const auto life = intInMap(asset->privateConversion, "statutory_life")) {
            s.privateLife = decimal(*life);
        } else if (const auto suggested = kindLife(asset->kind)) {
            s.privateLife = decimal(*suggested);
        }
        s.prior = decimal(asset->priorDepreciation);
        if (asset->revisedBasis) s.revised = decimal(*asset->revisedBasis);
        if (const auto charge = asset->manualChargeOf(year)) s.manual = decimal(*charge);
        if (asset->saleValue) s.sale = decimal(*asset->saleValue);
        s.notes = asset->notes;
        s.kind = asset->kind;
        s.method = asset->effectiveMethod();
        s.purchaseDate = asset->purchaseDate;
        s.useDate = asset->useDate;
        s.disposal = asset->disposalDate;
        // Both spellings of a write-off become the one the form uses; other reasons, an unknown
        // one included, are shown as a sale.
        s.disposalReason = asset->disposalReason == "Baixa ou descarte" || asset->disposalReason == "除却・廃棄"
                               ? "Baixa ou descarte"
                               : "Venda";
        s.used = asset->used;
        s.simplifiedUsed = asset->usedLifeInfo.has_value();
        // Without used-life information, or without the flag in it, this is false and a simplified
        // life must be confirmed before saving.
        s.usedConfirmed = asset->usedLifeInfo && core::boolAt(*asset->usedLifeInfo, "confirmed") == true;
        if (const auto legal = intInMap(asset->usedLifeInfo, "statutory_life")) {
            s.usedLegal = decimal(*legal);
        } else if (const auto suggested = kindLife(asset->kind)) {
            s.usedLegal = decimal(*suggested);
        }
        s.usedPrice = decimal(intInMap(asset->usedLifeInfo, "acquisition_cost").value_or(asset->cost));
        s.usedCapital = decimal(intInMap(asset->usedLifeInfo, "capital_spending").value_or(0));
        s.special = asset->specialEligible;
        s.shortLife = asset->shortLife;
        s.rental = asset->rental;
        s.mainRental = asset->mainRentalBusiness;
        s.links = asset->purchaseEntryIds;
        s.allocations = asset->purchaseAllocations;
        return s;
    }
    s.id = std::move(newId);
    s.purchaseDate = entry ? entry->date.toLocal().date() : today;
    s.useDate = s.purchaseDate;
    if (entry) {
        s.name = entry->description;
        s.cost = decimal(entry->amount);
        s.usedPrice = decimal(entry->amount);
        if (!entry->id.empty()) s.links.push_back(entry->id);
    }
    // At 99,999 yen the entry is proposed as an immediate expense; from 100,000 on, the purchase
    // date chooses between the linear methods.
    if (entry && entry->amount < 100'000) {
        s.method = DepreciationMethod::immediate;
    } else {
        s.method = s.purchaseDate < kOldMethodsEnd ? DepreciationMethod::oldLinear : DepreciationMethod::linear;
    }
    // With an entry the purchase is already recorded, so a second payment record is not proposed.
    s.recordPayment = offerPaymentRecord && !entry;
    return s;
}

std::optional<std::string> numberFieldError(const std::string& text, std::int64_t min, std::int64_t max,
                                            bool optional, bool yen) {
    // Tested before trimming: an optional field holding just spaces is not empty and is checked
    // like a filled one.
    if (optional && text.empty()) return std::nullopt;
    // Only an amount is told that yen have no cents; a percent or a number
    // of years is told its range.
    if (yen) {
        if (const auto format = yenFormatProblem(readWholeYen(core::trim(text)))) return format;
    }
    const auto value = wholeNumber(text);
    if (!value || *value < min || *value > max) {
        return tr("Informe um valor entre {0} e {1}.", {decimal(min), decimal(max)});
    }
    return std::nullopt;
}

std::optional<DepreciationMethod> suggestedAssetMethod(const AssetEditorState& state, bool editing) {
    const auto cost = wholeNumber(state.cost);
    const auto quantity = wholeNumber(state.quantity);
    if (editing || state.methodChosen) return std::nullopt;
    if (state.kind == "land" || !cost || !quantity || *quantity < 1) return std::nullopt;
    // Cost per unit below 100,000, compared without dividing so that no remainder is lost: three
    // units for 299,999 are immediate, three for 300,000 are not.
    if (*cost < *quantity * 100'000) return DepreciationMethod::immediate;
    return state.purchaseDate < kOldMethodsEnd ? DepreciationMethod::oldLinear : DepreciationMethod::linear;
}

void chooseAssetKind(AssetEditorState& state, const std::string& kindId) {
    state.kind = kindId;
    const auto life = kindLife(kindId);
    // Land takes a life of 1 to go with the method none set below; a kind with no suggested life
    // leaves the field blank for the user to fill.
    state.life = kindId == "land" ? "1" : life ? decimal(*life) : "";
    state.usedLegal = life ? decimal(*life) : "";
    // The confirmation was given with the previous kind's legal life, which has just been
    // replaced.
    state.usedConfirmed = false;
    if (kindId == "land") {
        state.method = DepreciationMethod::none;
    } else if (state.method == DepreciationMethod::none) {
        // Leaving land must not keep none, which would go on leaving the asset without
        // depreciation; a method chosen for another kind is kept.
        state.method = DepreciationMethod::linear;
    }
}

void choosePurchaseDate(AssetEditorState& state, core::CivilDate date) {
    state.purchaseDate = date;
    // Just the two linear methods are exchanged, as they are the same choice on either side of the
    // cut-off; other methods stay as chosen.
    if (date < kOldMethodsEnd && state.method == DepreciationMethod::linear) state.method = DepreciationMethod::oldLinear;
    if (date >= kOldMethodsEnd && state.method == DepreciationMethod::oldLinear) state.method = DepreciationMethod::linear;
    // Use may not precede purchase, and buildEditedAsset refuses it, so the use date is pulled
    // forward; moving the purchase back leaves it alone.
    if (state.useDate < date) state.useDate = date;
}

void switchUsedAsset(AssetEditorState& state, bool used, const FixedAsset* asset) {
    state.used = used;
    // Proposes the simplified calculation where the record has no used-life information yet;
    // stored values are left as loaded. Switching off keeps the fields too, and buildEditedAsset
    // then ignores them.
    if (used && (!asset || !asset->usedLifeInfo)) {
        state.simplifiedUsed = true;
        state.usedPrice = state.cost;
        const auto life = kindLife(state.kind);
        state.usedLegal = life ? decimal(*life) : "";
    }
}

std::string assetMethodHelp(DepreciationMethod method) {
    using M = DepreciationMethod;
    switch (method) {
    case M::linear:
        return tr("Divide o custo pela vida útil usando a taxa oficial. Considera os meses de uso e o percentual "
                  "profissional. Geralmente é o método inicial do autônomo que não escolheu outro.");
    case M::oldLinear:
        return trIn("asset_editor_state", "Aquisições até31/03/2007: custo original ×90% ×taxa antiga, pelos meses de uso. "
                                 "Após atingir95%, amortização final em cinco anos a partir do exercício seguinte, "
                                 "até¥1.");
    case M::oldDeclining:
        return trIn("asset_editor_state", "Aquisições até31/03/2007: saldo inicial ×taxa antiga, pelos meses de uso. Não "
                                 "permitido para edifícios adquiridos desdeabril/1998. Após95%, amortização final em "
                                 "cinco anos.");
    case M::declining200:
        return tr("Aplica a taxa de saldo decrescente de 200% ao saldo do bem, com mudança para a base revisada "
                  "quando cabível. Exige conferir o método adotado e a data da aquisição.");
    case M::declining250:
        return tr("Método de saldo decrescente de 250% para aquisições de abril de 2007 a março de 2012. Confira o "
                  "método e o histórico de depreciação antes de selecionar.");
    case M::immediate:
        return tr("Deduz o custo no ano do início do uso, na parte profissional, quando o valor unitário é inferior "
                  "a ¥100.000 ou a vida útil inferior a um ano está comprovada.");
    case M::pooled:
        return tr("Distribui o custo em três anos, sem proporcionalidade pelos meses do primeiro ano, para bens com "
                  "custo unitário inferior a ¥200.000. Confira as restrições aplicáveis.");
    case M::blueImmediate:
        return tr("Permite despesa integral para bens elegíveis do 青色申告. Os limites dependem da data de "
                  "aquisição e há teto anual de ¥3.000.000. É necessário confirmar os requisitos.");
    case M::manual:
        return tr("Use um valor anual já calculado e conferido, por exemplo para métodos antigos ou casos "
                  "especiais. O app aplica o percentual profissional ao valor informado.");
    case M::none:
        return tr("Mantém o cadastro sem calcular depreciação. Use para bens não depreciáveis, como terrenos.");
    }
    return {};
}

// The first failing check returns its text with no record, so error and asset are not set
// together. The original is copied, not changed, but s.life may already hold the simplified life
// when a later check fails.
EditedAsset buildEditedAsset(AssetEditorState& s, const FixedAsset* original, std::int64_t year) {
    std::optional<core::Json> usedLifeInfo;
    if (s.used && s.simplifiedUsed) {
        if (!s.usedConfirmed) {
            return {std::nullopt, trIn("asset_editor_state", "Confira a idade na compra, os investimentos e a adoção da vida "
                                                    "útil no início do uso.")};
        }
        const std::int64_t legal = wholeNumber(s.usedLegal).value_or(0);
        const std::int64_t price = wholeNumber(s.usedPrice).value_or(0);
        const std::int64_t capital = wholeNumber(s.usedCapital).value_or(0);
        try {
            // Written back to the form's field, because a.life is read from it further down; form
            // and record then hold the same life.
            s.life = decimal(etax::simplifiedUsedLife(price, capital, wholeNumber(s.age).value_or(0), legal));
        } catch (const core::FormatException&) {
            return {std::nullopt,
                    trIn("asset_editor_state", "Melhorias superiores a50% do custo de aquisição impedem o método simplificado. "
                                      "Selecione uma vida útil estimada e fundamentada.")};
        }
        usedLifeInfo = core::Json{
            {"statutory_life", legal}, {"acquisition_cost", price}, {"capital_spending", capital}, {"confirmed", true}};
    }
    const std::int64_t cost = wholeNumber(s.cost).value_or(0);
    // At least 1, which keeps the remainder below from dividing by zero. A total of 100,000 for 3
    // units leaves 1 and is refused; 300,000 leaves 0 and passes.
    const std::int64_t quantity = std::max<std::int64_t>(1, wholeNumber(s.quantity).value_or(1));
    if (cost % quantity != 0) {
        return {std::nullopt, tr("Para agrupar bens iguais, o custo total deve corresponder a unidades de mesmo "
                                 "preço. Cadastre bens com preços diferentes separadamente.")};
    }
    // Calendar days: the same day for purchase and use passes.
    if (s.useDate < s.purchaseDate) {
        return {std::nullopt, tr("A data de uso no trabalho deve ser igual ou posterior à compra.")};
    }

    FixedAsset a;
    // Starting from the original keeps what the form does not hold, such as the fiscal relief;
    // fields not assigned below survive the edit.
    if (original) a = *original;
    a.id = s.id;
    a.name = core::trim(s.name);
    a.kind = s.kind;
    a.cost = cost;
    a.purchaseDate = s.purchaseDate;
    a.useDate = s.useDate;
    // Hidden fields keep a usable value (life of a kind without a suggested
    // life under "none", age and history of an asset not bought used).
    a.life = wholeNumber(s.life).value_or(kindLife(s.kind).value_or(1));
    a.method = s.method;
    a.quantity = quantity;
    a.firstCalculationYear = wholeNumber(s.priorYear);
    a.priorDepreciation = wholeNumber(s.prior).value_or(0);
    a.revisedBasis = wholeNumber(s.revised);
    const std::int64_t useYear = yearOf(s.useDate);
    const std::int64_t firstYear = a.firstCalculationYear.value_or(useYear);
    const auto typedPercent = wholeNumber(s.percent);

    // The review year's percentage, manual charge and monthly list are written
    // only for years the record accepts, so reviewing a year before the use
    // year never makes the save fail.
    if (!original) {
        a.businessPercent = typedPercent.value_or(100);
        a.percentChanges.clear();
        a.manualCharges.clear();
        a.monthlyBusinessPercents.clear();
    } else if (typedPercent && *typedPercent != assetPercent(*original, year)) {
        // A changed percentage becomes an entry for the review year and leaves the base percentage
        // alone. Reviewing 2024 for an asset used from 2025 writes it under 2025.
        setYear(a.percentChanges, std::max(year, useYear), *typedPercent);
    } else if (typedPercent && year >= useYear && original->percentChangeOf(year)) {
        setYear(a.percentChanges, year, *typedPercent);
    }
    if (year >= firstYear && year <= 2100) {
        // A blank or unreadable manual charge removes the year's entry; outside the range an
        // edited record's entries stay as they were.
        if (const auto manual = wholeNumber(s.manual)) {
            setYear(a.manualCharges, year, *manual);
        } else {
            removeYear(a.manualCharges, year);
        }
    }
    if (year >= useYear && year <= 2100) {
        if (s.monthlyUsage) {
            setYear(a.monthlyBusinessPercents, year,
                    std::vector<std::int64_t>(s.monthlyPercents.begin(), s.monthlyPercents.end()));
        } else {
            removeYear(a.monthlyBusinessPercents, year);
        }
    }
    a.disposalDate = s.disposal;
    a.disposalReason = s.disposalReason;
    a.saleValue = wholeNumber(s.sale);
    a.purchaseEntryIds = s.links;
    if (s.recordPayment) {
        // The payment's id is derived from the asset's, without its first four characters, so
        // saving again gives the same id and the search below finds it: an id of abcd12 gives
        // lancamento-12. The min covers ids shorter than four, where substr would throw.
        const std::string own = "lancamento-" + s.id.substr(std::min<std::size_t>(4, s.id.size()));
        if (std::find(a.purchaseEntryIds.begin(), a.purchaseEntryIds.end(), own) == a.purchaseEntryIds.end()) {
            a.purchaseEntryIds.push_back(own);
        }
    }
    a.purchaseAllocations.clear();
    // Rebuilt from the links: an allocation whose entry is no longer linked is dropped, and the
    // rest follow the order of the links.
    for (const std::string& id : a.purchaseEntryIds) {
        for (const auto& [linked, amount] : s.allocations) {
            if (linked == id) a.purchaseAllocations.emplace_back(id, amount);
        }
    }
    // A record that reaches this point counts as complete, which ends the note about an incomplete
    // record on its card.
    a.confirmed = true;
    a.used = s.used;
    a.elapsedMonths = wholeNumber(s.age).value_or(0);
    a.shortLife = s.shortLife;
    a.specialEligible = s.special;
    a.rental = s.rental;
    a.mainRentalBusiness = s.mainRental;
    a.notes = core::trim(s.notes);
    if (s.privateBeforeBusiness) {
        a.privateConversion =
            core::Json{{"confirmed", true}, {"statutory_life", wholeNumber(s.privateLife).value_or(0)}};
    } else {
        a.privateConversion.reset();
    }
    // Empty when the asset is not used or not simplified, which clears information from an earlier
    // save.
    a.usedLifeInfo = usedLifeInfo;
    a.usageEvents = s.usageEvents;
    try {
        // Comes last, because the record's rules need the finished fields. Refusals and format
        // errors bring their own text; another core error gets the general message.
        a.validate();
    } catch (const Refusal& e) {
        return {std::nullopt, e.message()};
    } catch (const core::FormatException& e) {
        return {std::nullopt, e.message()};
    } catch (const core::Error&) {
        return {std::nullopt, tr("Não foi possível salvar. Confira os dados e tente novamente. O identificador "
                                 "deste cadastro será mantido ao tentar novamente.")};
    }
    return {std::move(a), std::nullopt};
}

} // namespace app
