/*
 * Holds the state behind the blue-return dialog: opens a working copy, previews it, cleans it and
 * saves it back into the section map. openAoiro builds the working state that aoiroPreview reads
 * and saveAoiro changes. Both run the same calculator call, the preview on a reduced copy and the
 * save on the cleaned map it is about to store. The regime text decides the save: white moves the
 * map to "aoiro_inactive", a level in yen writes it under "aoiro" and removes the parked one. The
 * other functions supply the choice lists and check what is typed.
 */
#include "app/sections/etax_aoiro_record.h"

#include <charconv>

#include "app/i18n/refusal.h"
#include "core/errors.h"
#include "core/text.h"
#include "etax_lab/aoiro_2026.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/rental_2026.h"

namespace app {

namespace {

using core::Json;

// Goes through text and back, so the result is built afresh and editing it cannot reach the
// source.
Json deepCopy(const Json& value) { return Json::parse(value.dump()); }

// A copy of a map value; anything else becomes an empty map.
Json mapCopy(const Json& value) { return value.is_object() ? deepCopy(value) : Json::object(); }

// Items that are not maps are dropped without a message, so a list of one map, a 5 and a null
// comes back with one item. A missing or non-list value gives an empty list, which callers can
// walk without a check.
Json listOfMaps(const Json& value) {
    Json list = Json::array();
    if (!value.is_array()) return list;
    for (const Json& item : value) {
        if (item.is_object()) list.push_back(deepCopy(item));
    }
    return list;
}

bool flag(const Json& map, std::string_view key) { return core::boolAt(map, key) == true; }

// The level in yen. An empty result means no level is stored, which differs from any level below
// and keeps saveAoiro from parking the map.
std::optional<std::int64_t> levelOf(const Json& map) { return core::intAt(map, "deduction"); }

// The rental figures, when the section map has a rental statement.
std::optional<Json> rentalFigures(const Json& extensions) {
    const Json& rental = core::valueAt(extensions, "rental");
    if (!rental.is_object()) return std::nullopt;
    return etax::rentalIncome2026(deepCopy(rental));
}

// Without a rental statement the income stays empty rather than 0 and rentalBeforeDeduction stands
// in for it, with land interest and wages at 0. Refusals are not caught here: the preview turns
// them into no result, the save passes them on.
Json runCalculator(const Json& aoiro, const Json& extensions, const AoiroFigures& figures) {
    const std::optional<Json> rental = rentalFigures(extensions);
    std::optional<std::int64_t> income;
    std::int64_t fallback = figures.rentalBeforeDeduction;
    std::int64_t landInterest = 0;
    std::int64_t wages = 0;
    if (rental) {
        income = core::asInt64(core::valueAt(*rental, "income"));
        fallback = core::intAt(*rental, "income_for_offset").value_or(0);
        landInterest = core::intAt(*rental, "land_interest").value_or(0);
        wages = core::intAt(*rental, "wages").value_or(0);
    }
    return etax::aoiro2026(aoiro, figures.businessIncome, income, fallback, landInterest, wages);
}

// The whole text must parse: "550000" gives 550000, while an empty text or "55x", where the parse
// stops early, is refused. The check covers the form of the number, not whether it is one of the
// offered levels.
std::int64_t regimeLevel(std::string_view regime) {
    std::int64_t level = 0;
    const auto [end, ec] = std::from_chars(regime.data(), regime.data() + regime.size(), level);
    if (ec != std::errc() || end != regime.data() + regime.size()) {
        throw core::FormatException("Escolha Aoiro 10万,55万 ou65万. / 控除区分を選択してください。");
    }
    return level;
}

} // namespace

// "Caixa|現金" splits into "Caixa" and "現金". Without a bar the first part is the whole text and the
// second repeats it, so both languages show the same label.
PickedText AoiroBalanceLine::label() const {
    const std::size_t bar = labels.find('|');
    return {labels.substr(0, bar), bar == std::string_view::npos ? labels : labels.substr(bar + 1)};
}

const std::vector<AoiroBalanceLine>& aoiroAssetLines() {
    static const std::vector<AoiroBalanceLine> lines{
        {"cash", "Caixa|現金"},
        {"current_deposit", "Conta corrente|当座預金"},
        {"term_deposit", "Depósito a prazo|定期預金"},
        {"other_deposit", "Outros depósitos|その他預金"},
        {"notes_receivable", "Títulos a receber|受取手形"},
        {"accounts_receivable", "Clientes a receber|売掛金"},
        {"securities", "Valores mobiliários|有価証券"},
        {"inventory", "Estoque|棚卸資産"},
        {"prepaid", "Adiantamentos|前払金"},
        {"loans", "Empréstimos concedidos|貸付金"},
        {"buildings", "Edifícios|建物"},
        {"fixtures", "Instalações|建物附属設備"},
        {"machines", "Máquinas|機械装置"},
        {"vehicles", "Veículos|車両運搬具"},
        {"tools", "Ferramentas e móveis|工具器具備品"},
        {"land", "Terrenos|土地"},
        {"owner_drawings", "Retiradas do titular|事業主貸"},
    };
    return lines;
}

// "loans" is also an asset key: money lent there, money borrowed here. The two do not clash
// because each phase of a sheet keeps assets and liabilities in separate maps.
const std::vector<AoiroBalanceLine>& aoiroLiabilityLines() {
    static const std::vector<AoiroBalanceLine> lines{
        {"notes_payable", "Títulos a pagar|支払手形"},
        {"accounts_payable", "Fornecedores|買掛金"},
        {"loans", "Empréstimos|借入金"},
        {"accrued", "Despesas a pagar|未払金"},
        {"advances", "Adiantamentos recebidos|前受金"},
        {"deposits", "Depósitos de terceiros|預り金"},
        {"allowance", "Provisão de inadimplência|貸倒引当金"},
        {"owner_contribution", "Aportes do titular|事業主借"},
    };
    return lines;
}

// Apart from "shiroiro", a value must be a whole number as text: saveAoiro parses it into the
// deduction, and openAoiro turns a stored level back into the same text.
const std::vector<AoiroChoice>& aoiroRegimes() {
    // Shown as they stand in every language.
    static const std::vector<AoiroChoice> regimes{
        {"shiroiro", {"白色申告 · Shiroiro", "白色申告 · Shiroiro"}},
        {"100000", {"青色10万 · Aoiro ¥100.000", "青色10万 · Aoiro ¥100.000"}},
        {"550000", {"青色55万 · Aoiro ¥550.000", "青色55万 · Aoiro ¥550.000"}},
        {"650000", {"青色65万 · Aoiro ¥650.000", "青色65万 · Aoiro ¥650.000"}},
    };
    return regimes;
}

// "carryforward" is also written by saveAoiro when no action was chosen, so the two spellings must
// stay the same.
const std::vector<AoiroChoice>& aoiroLossActions() {
    static const std::vector<AoiroChoice> actions{
        {"carryforward", {"Transportar perda elegível por3 anos", "純損失を3年間繰越"}},
        {"carryback_request",
         {"Solicitar compensação no ano anterior — apuração separada", "前年への繰戻し請求（別途計算）"}},
    };
    return actions;
}

// aoiroWithoutHiddenFields compares these values: "collective" and "individual" each keep their
// own fields, "none" keeps neither set.
const std::vector<AoiroChoice>& aoiroProvisionModes() {
    static const std::vector<AoiroChoice> modes{
        {"none", {"Sem provisão nova", "新規繰入なし"}},
        {"collective", {"Coletiva — 5,5% / 3,3%", "一括評価（5.5%／3.3%）"}},
        {"individual", {"Individual — limite fiscal comprovado", "個別評価（確認済み法定限度）"}},
    };
    return modes;
}

const std::vector<AoiroChoice>& aoiroWorkerActivities() {
    static const std::vector<AoiroChoice> activities{
        {"business", {"Atividade empresarial", "事業所得"}},
        {"rental", {"Locação de imóveis", "不動産所得"}},
    };
    return activities;
}

const std::vector<AoiroChoice>& aoiroElectronicRoutes() {
    static const std::vector<AoiroChoice> routes{
        {"etax", {"Entrega via e-Tax — condicionada ao envio efetivo", "e-Tax提出（実際の提出が必要）"}},
        {"excellent_books", {"Escrituração eletrônica conforme a lei", "優良な電子帳簿保存"}},
    };
    return routes;
}

// openAoiro overwrites these lines from the books, so each must also be a key in aoiroAssetLines;
// the remaining asset lines stay as entered.
const std::vector<std::string_view>& aoiroBookAssetLines() {
    static const std::vector<std::string_view> lines{"buildings", "fixtures", "machines", "vehicles", "tools", "land"};
    return lines;
}

// An active map wins over a parked one. A parked map alone still fills the fields, but the regime
// stays white unless preferBlue is set, so going back to blue finds the earlier input.
AoiroWorking openAoiro(const Json& extensions, const AoiroFigures& figures) {
    AoiroWorking working;
    working.extensions = extensions.is_object() ? deepCopy(extensions) : Json::object();
    const Json& active = core::valueAt(working.extensions, "aoiro");
    const Json& source = active.is_null() ? core::valueAt(working.extensions, "aoiro_inactive") : active;
    // Null means nothing is stored and leads to an empty map; a list or a text in its place is
    // refused instead of being replaced by defaults.
    if (!source.is_null() && !source.is_object()) throw core::TypeError("aoiro: mapa esperado");
    Json aoiro = mapCopy(source);

    // Business income other than 0 forces the flag on, even over a stored false. Otherwise a
    // stored choice stands, and a missing one follows hasBusiness.
    if (figures.hasBusiness && figures.businessIncome != 0) aoiro["business_activity"] = true;
    if (!aoiro.contains("business_activity")) aoiro["business_activity"] = figures.hasBusiness;
    if (!aoiro.contains("rental_business_scale")) aoiro["rental_business_scale"] = false;

    // Asks the input for an active map, because the working map may have come from the parked one
    // and would not show the difference.
    const Json& given = core::valueAt(extensions, "aoiro");
    if (given.is_object()) {
        const std::optional<std::int64_t> level = levelOf(aoiro);
        working.regime = level ? std::to_string(*level) : "100000";
    } else if (figures.preferBlue) {
        // The level may come from the parked map here: one parked at 650000 reopens as "650000",
        // one without a level starts at the lowest.
        const std::optional<std::int64_t> level = levelOf(aoiro);
        working.regime = level ? std::to_string(*level) : "100000";
    }

    // From here to the end the map gets a fixed shape, with lists and nested maps present even
    // when empty. The cleaning step depends on it, as it refuses a map without a provision.
    aoiro["workers"] = listOfMaps(core::valueAt(aoiro, "workers"));
    aoiro["prior_losses"] = listOfMaps(core::valueAt(aoiro, "prior_losses"));
    Json provision = mapCopy(core::valueAt(aoiro, "provision"));
    provision["assessments"] = listOfMaps(core::valueAt(provision, "assessments"));
    if (!provision.contains("financial_business")) provision["financial_business"] = false;
    aoiro["provision"] = std::move(provision);

    for (const char* sheetKey : {"balance", "rental_balance"}) {
        Json sheet = mapCopy(core::valueAt(aoiro, sheetKey));
        for (const char* phaseKey : {"opening", "closing"}) {
            Json phase = mapCopy(core::valueAt(sheet, phaseKey));
            phase["assets"] = mapCopy(core::valueAt(phase, "assets"));
            phase["liabilities"] = mapCopy(core::valueAt(phase, "liabilities"));
            const Json& book = core::valueAt(figures.bookBalances, phaseKey);
            // Book figures go into the business sheet alone, and at each opening: earlier values
            // on these lines are replaced, and a line the books do not give becomes 0. A phase
            // missing from the books keeps its stored values.
            if (std::string_view(sheetKey) == "balance" && book.is_object()) {
                for (std::string_view line : aoiroBookAssetLines()) {
                    phase["assets"][std::string(line)] = core::intAt(book, line).value_or(0);
                }
            }
            sheet[phaseKey] = std::move(phase);
        }
        aoiro[sheetKey] = std::move(sheet);
    }
    working.aoiro = std::move(aoiro);
    return working;
}

// Works on a copy, so the dialog still holds the hidden input if the user switches the level or
// mode back. The balance sheets stay in; saveAoiro removes those.
Json aoiroWithoutHiddenFields(const Json& aoiroValue) {
    Json aoiro = deepCopy(aoiroValue);
    const std::optional<std::int64_t> level = levelOf(aoiro);
    // A map without a level loses the electronic fields too, since an empty level is not 650000,
    // but keeps the four below because it is not 100000 either.
    if (level != 650000) {
        aoiro.erase("electronic_route");
        aoiro.erase("electronic_requirement_confirmed");
    }
    if (level == 100000) {
        for (const char* key : {"double_entry", "on_time", "balance_attached", "balance_reviewed"}) aoiro.erase(key);
    }
    Json& provision = aoiro["provision"];
    if (!provision.is_object()) throw core::TypeError("provision: mapa esperado");
    const Json& mode = core::valueAt(provision, "mode");
    if (mode != "collective") {
        for (const char* key : {"eligible_receivables", "requested", "eligible_confirmed"}) provision.erase(key);
        provision["financial_business"] = false;
    }
    if (mode != "individual") provision["assessments"] = Json::array();
    if (aoiro.contains("workers") && aoiro["workers"].is_array()) {
        for (Json& worker : aoiro["workers"]) {
            if (!worker.is_object()) continue;
            // Entry links make sense for pay already booked as a business expense. A rental
            // worker, or one whose pay is not booked, loses them; a missing activity counts as not
            // rental.
            const bool booked = flag(worker, "already_in_expenses") && core::valueAt(worker, "activity") != "rental";
            if (!booked) worker.erase("ledger_entry_ids");
        }
    }
    return aoiro;
}

// With the level fixed and both sheets removed, a half-filled sheet or the chosen regime cannot
// hold up the figures. The working map itself is not touched.
std::optional<Json> aoiroPreview(const AoiroWorking& working, const AoiroFigures& figures) {
    Json aoiro = deepCopy(working.aoiro);
    aoiro.erase("balance");
    aoiro.erase("rental_balance");
    aoiro["deduction"] = 100000;
    try {
        return runCalculator(aoiro, working.extensions, figures);
    } catch (const Refusal&) {
        return std::nullopt;
    } catch (const core::FormatException&) {
        return std::nullopt;
    } catch (const etax::Koa110Exception&) {
        // A total beyond a money field: no result until the figures fit.
        return std::nullopt;
    }
}

Json saveAoiro(AoiroWorking& working, const AoiroFigures& figures) {
    // White is handled before the books check, so the way back stays open while the books are
    // unconfirmed. The map is parked as it stands, without cleaning.
    if (working.regime == kAoiroWhite) {
        Json result = working.extensions;
        result.erase("aoiro");
        // A map with no level is not parked; an "aoiro_inactive" already in the section map then
        // stays as it was.
        if (levelOf(working.aoiro)) result["aoiro_inactive"] = working.aoiro;
        return result;
    }
    if (!figures.booksConfirmed) {
        throw Refusal("Confirme estoque, mercadoria retirada para uso próprio, outras receitas, bens e "
                              "depreciação antes de salvar o Aoiro. A volta para Shiroiro continua disponível.");
    }
    // Must come before the cleaning, which decides by this level: at 550000 the electronic fields
    // go and the balance sheet stays.
    working.aoiro["deduction"] = regimeLevel(working.regime);
    if (core::valueAt(working.aoiro, "loss_action").is_null()) working.aoiro["loss_action"] = "carryforward";
    Json saved = aoiroWithoutHiddenFields(working.aoiro);
    if (levelOf(saved) == 100000) {
        saved.erase("balance");
        saved.erase("rental_balance");
    }
    // A separate rental sheet needs both activities. With one activity "balance" is the single
    // sheet, and aoiroBalanceResult picks the figure that goes with it.
    if (!(flag(saved, "rental_business_scale") && flag(saved, "business_activity"))) saved.erase("rental_balance");
    // The figures are not used: the call is made for its refusal, which leaves the function before
    // a section map with the new values exists.
    runCalculator(saved, working.extensions, figures);
    Json result = working.extensions;
    result.erase("aoiro_inactive");
    result["aoiro"] = std::move(saved);
    return result;
}

std::optional<std::int64_t> aoiroInteger(std::string_view text) {
    std::string trimmed = core::trim(text);
    std::string_view digits = trimmed;
    // One sign is taken off for the digit check, so "-1200" passes while "+-5" and a sign alone do
    // not.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    if (digits.empty() || !core::isAsciiDigits(digits)) return std::nullopt;
    // from_chars reads a minus but not a plus, so "+500" has to become "500" first.
    if (!trimmed.empty() && trimmed.front() == '+') trimmed.erase(0, 1);
    std::int64_t value = 0;
    const auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    // A digit string too long for 64 bits ends here, as from_chars reports it out of range.
    if (ec != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    // Beyond what a money field of the return holds: the calculator would
    // refuse it on every key of the preview.
    if (value < -etax::maxXmlMoney || value > etax::maxXmlMoney) return std::nullopt;
    return value;
}

// Blank is tested first, so an empty amount asks for an explicit zero instead of complaining about
// its format.
std::optional<std::string> aoiroFieldProblem(std::string_view text, bool number) {
    if (core::trim(text).empty()) {
        return tr("Informe o dado; zero deve ser explícito");
    }
    if (number && !aoiroInteger(text)) return tr("Use ienes inteiros");
    return std::nullopt;
}

// The pointers lead into the caller's vector and hold only while it lives and is not resized.
std::vector<const Entry*> aoiroWageEntries(const std::vector<Entry>& entries) {
    std::vector<const Entry*> offered;
    for (const Entry& entry : entries) {
        // A family worker's pay may be booked as wages or as 専従者給与 itself.
        if (!entry.isIncome && entry.date.toLocal().year() == 2026 &&
            (entry.category == "給料賃金" || entry.category == "専従者給与"))
            offered.push_back(&entry);
    }
    return offered;
}

// The main sheet belongs to the business if there is one and to the rental otherwise; the rental
// sheet always takes the rental figure.
std::optional<std::int64_t> aoiroBalanceResult(const Json& preview, bool rentalSheet, bool businessActivity) {
    const char* key = rentalSheet || !businessActivity ? "rental_book_before_deduction" : "business_before_deduction";
    return core::intAt(preview, key);
}

} // namespace app
