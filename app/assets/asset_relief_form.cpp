/*
 * Holds the logic behind a screen where the user pairs an asset given up with the one received and
 * claims a tax relief on both. openReliefForm builds the state, edits reach its facts map through
 * setReliefText and the functions that choose or add an asset, and refreshReliefForm then
 * recomputes totals, receipts, capitalised payments and the preview. The tables tell which
 * questions belong to the current regime, combination and received asset. sealReliefFacts comes
 * last: it adds hashes and confirmations and runs prepareAssetReliefRecords, the check the preview
 * also uses, but lets its exceptions reach the caller.
 */
#include "app/assets/asset_relief_form.h"

#include <charconv>

#include "app/assets/asset_relief_records.h"
#include "app/i18n/app_language.h"
#include "app/store/asset_relief_hash.h"
#include "core/civil_time.h"
#include "core/text.h"
#include "core/yen.h"

namespace app {

namespace {

using K = ReliefInputKind;

// Guarantees a list under key and returns a reference into facts, so rows can be edited in place.
// A missing value, or one of another type, is replaced by an empty list.
core::Json& listAt(core::Json& facts, const char* key) {
    core::Json* list = facts.contains(key) ? &facts[key] : nullptr;
    if (!list || !list->is_array()) facts[key] = core::Json::array();
    // Every element is kept as a map of its own.
    core::Json& items = facts[key];
    // Later code looks up fields by name in these rows, so a stray element such as a number
    // becomes an empty map. An expense row emptied this way has no amount and therefore holds back
    // the totals.
    for (core::Json& item : items) {
        if (!item.is_object()) item = core::Json::object();
    }
    return items;
}

// The integer value of a typed text (a sign allowed), none otherwise.
std::optional<std::int64_t> integerText(const std::string& text) {
    const std::string trimmed = core::trim(text);
    if (trimmed.empty()) return std::nullopt;
    std::int64_t value = 0;
    // from_chars stops at the first character it cannot use, so the end is checked too: "12,000"
    // would otherwise read as 12. It reads a leading minus but no plus, and a number past 64 bits
    // sets the error.
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return value;
}

// Takes the local calendar day, as reliefLinkEntries does for the year, so both agree on a moment
// close to midnight.
std::string localDay(const core::DateTime& moment) { return core::formatDate(moment.toLocal().date()); }

} // namespace

// The codes are stored in the facts and compared as text: reliefRegimeInputs tests for exchange58
// and treats any other regime as the replacement. Renaming a code would leave links already stored
// with a value nothing matches.
const std::vector<ReliefOption>& reliefRegimes() {
    static const std::vector<ReliefOption> regimes = {
        {"exchange58", "Troca — NTA3502/3508", "固定資産の交換（所法58条）"},
        {"replacement37", "Substituição — NTA3405", "事業用資産の買換え（措法37条）"}};
    return regimes;
}

// Each code opens its own block of questions in reliefRegimeInputs, but only under the replacement
// regime, because exchange58 returns before the combination is looked at.
const std::vector<ReliefOption>& reliefCombinations() {
    static const std::vector<ReliefOption> combinations = {
        {"long_owned", "Imóvel nacional mantido por mais de dez anos", "国内長期所有資産（10年超）"},
        {"airport", "Zona aeroportuária elegível", "航空機騒音障害区域"},
        {"redevelopment", "Reurbanização legalmente enquadrada", "市街地再開発"}};
    return combinations;
}

// The order matters as much as the codes: refreshReliefForm uses the position as the index of its
// sums, 0 for transfer, 1 for acquisition, 2 for joint. A new or moved role needs the same change
// there and in checkExpenseRows.
const std::vector<ReliefOption>& reliefExpenseRoles() {
    static const std::vector<ReliefOption> roles = {{"transfer", "Despesa de venda/transferência", "譲渡専用費用"},
                                                    {"acquisition", "Despesa da aquisição", "取得専用費用"},
                                                    {"joint", "Despesa comum à troca", "交換の共通費用"}};
    return roles;
}

// Candidates leave out the source by id, since an asset cannot be received in place of itself. The
// received asset is an index into candidates and stays empty when the stored other_id matches none
// of them.
ReliefForm openReliefForm(const FixedAsset& source, const std::vector<FixedAsset>& assets) {
    ReliefForm form;
    form.source = source;
    form.assets = assets;
    for (const FixedAsset& asset : assets) {
        if (asset.id != source.id) form.candidates.push_back(asset);
    }
    if (source.fiscalRelief) {
        const core::Json& link = *source.fiscalRelief;
        if (const auto other = core::stringAt(link, "other_id")) {
            for (std::size_t i = 0; i < form.candidates.size(); ++i) {
                if (form.candidates[i].id == *other) {
                    form.received = i;
                    break;
                }
            }
        }
        if (const core::Json* facts = core::find(link, "facts"); facts && facts->is_object()) form.facts = *facts;
    }
    // When the stored facts lack these texts, the defaults of ReliefForm stay: exchange58 and
    // long_owned.
    if (const auto regime = core::stringAt(form.facts, "regime")) form.regime = *regime;
    if (const auto combination = core::stringAt(form.facts, "combination")) form.combination = *combination;
    // Called for their effect alone: both lists are created or repaired before the form is handed
    // out.
    listAt(form.facts, "expense_rows");
    listAt(form.facts, "manual_receipts");
    return form;
}

// An index out of range changes nothing, which keeps received valid for receivedAsset, where it is
// not checked. Choosing overwrites an incoming value already typed. The cost is a starting point:
// if 300,000 of a cost of 10,000,000 are capitalised acquisition expenses,
// prepareAssetReliefRecords wants 9,700,000 here.
void chooseReliefAsset(ReliefForm& form, std::size_t candidate) {
    if (candidate >= form.candidates.size()) return;
    form.received = candidate;
    form.facts["incoming_value"] = form.candidates[candidate].cost;
}

// Appending keeps earlier indexes right, but the vector may move its elements, so a pointer taken
// from receivedAsset before this call must not be used after it.
void addReliefAsset(ReliefForm& form, FixedAsset asset) {
    form.candidates.push_back(std::move(asset));
    chooseReliefAsset(form, form.candidates.size() - 1);
}

// Call it after a change to the facts, regime, combination or chosen asset, because the functions
// that make those changes leave the derived values alone. It rebuilds from the sources, so
// repeated calls do not pile up.
void refreshReliefForm(ReliefForm& form, const std::vector<Entry>& entries) {
    core::Json& facts = form.facts;
    facts["regime"] = form.regime;
    facts["combination"] = form.combination;

    // Totals follow the rows only while every row is complete enough to sum.
    const core::Json& rows = listAt(facts, "expense_rows");
    std::int64_t sums[3] = {0, 0, 0};
    // No rows counts as incomplete, because an empty list alone does not say that nothing was
    // spent; that case needs no_expenses below.
    bool complete = !rows.empty();
    for (const core::Json& row : rows) {
        const auto amount = core::find(row, "amount");
        const auto role = core::stringAt(row, "role");
        int index = -1;
        for (int i = 0; i < 3; ++i) {
            if (role == std::optional<std::string>(reliefExpenseRoles()[std::size_t(i)].code)) index = i;
        }
        // One row without a whole amount or a known role ends the summing, and the totals stored
        // earlier remain while the user types. Rows of 30000 transfer, 5000 joint and 20000
        // transfer give 50000, 0 and 5000. A negative amount is still summed here and refused
        // later by checkExpenseRows.
        if (!amount || !amount->is_number_integer() || index < 0) {
            complete = false;
            break;
        }
        const std::optional<core::Yen> sum = core::Yen(sums[index]).plus(core::Yen(amount->get<std::int64_t>()));
        if (!sum) {
            complete = false; // rows past 64 bits have no total to follow
            break;
        }
        sums[index] = sum->value();
    }
    const bool none = rows.empty() && core::boolAt(facts, "no_expenses") == true;
    if (complete || none) {
        facts["transfer_expenses"] = complete ? sums[0] : 0;
        facts["acquisition_expenses"] = complete ? sums[1] : 0;
        facts["joint_expenses"] = complete ? sums[2] : 0;
    }

    // The copy is needed: manual_receipts keeps just the typed ones, while receipts becomes those
    // plus the linked income. Appending to the original would add the linked entries again at each
    // refresh.
    core::Json receipts = listAt(facts, "manual_receipts");
    const core::Json* incomes = core::find(facts, "income_allocations");
    for (const Entry& entry : entries) {
        // The amount is the share allocated to this relief, not the amount of the entry. An
        // allocated id that is not among entries yields no receipt, so its share is missing from
        // the sum checkProceeds compares.
        if (!incomes || !incomes->is_object() || entry.id.empty() || !incomes->contains(entry.id)) continue;
        receipts.push_back(core::Json{{"id", entry.id}, {"date", localDay(entry.date)}, {"amount", (*incomes)[entry.id]}});
    }
    facts["receipts"] = std::move(receipts);

    // Both lists are needed: candidates lacks the source, and assets lacks what was registered in
    // this form. The set absorbs the overlap.
    form.capitalised.clear();
    for (const auto* list : {&form.assets, &form.candidates}) {
        for (const FixedAsset& asset : *list) form.capitalised.insert(asset.purchaseEntryIds.begin(), asset.purchaseEntryIds.end());
    }

    // Cleared first, so a preview of earlier facts does not survive a failure. The preparation
    // completes its own copy of the facts, and the fields it derives do not come back into the
    // form.
    form.assessment.reset();
    if (const FixedAsset* received = form.receivedAsset()) {
        try {
            form.assessment = prepareAssetReliefRecords(form.source, *received, facts).assessment;
        } catch (...) {
            // Incomplete facts while typing: no preview, nothing else.
        }
    }
}

const std::vector<ReliefInput>& reliefLeadInputs() {
    static const std::vector<ReliefInput> inputs = {
        {"sale_date", K::date, "Data da troca/venda AAAA-MM-DD", "交換・譲渡日 YYYY-MM-DD"},
        {"outgoing_value", K::yen, "Valor de mercado/venda do bem anterior (¥)", "譲渡資産の時価・譲渡価額（円）"},
        {"incoming_value", K::yen, "Preço do bem recebido, sem despesas de aquisição (¥)", "取得資産の購入価額（取得費用を除く円）"},
    };
    return inputs;
}

// These are the keys checkExpenseRows demands of a row. It also wants a unique id, which no input
// here supplies, so whoever adds a row has to set it.
const std::vector<ReliefInput>& reliefExpenseRowInputs() {
    static const std::vector<ReliefInput> inputs = {
        {"kind", K::text, "Tipo da despesa", "費用の種類"},
        {"payee", K::text, "Beneficiário", "支払先氏名・名称"},
        {"address", K::text, "Endereço do beneficiário", "支払先住所"},
        {"date", K::date, "Data do pagamento AAAA-MM-DD", "支払年月日 YYYY-MM-DD"},
        {"amount", K::yen, "Valor integral (¥)", "支払総額（円）"},
    };
    return inputs;
}

// Each text and date here is required by prepareAssetReliefRecords, and new_area_m2 must also be a
// plain decimal there. A key renamed on one side alone would have the relief refused.
const std::vector<ReliefInput>& reliefCommonInputs() {
    static const std::vector<ReliefInput> inputs = {
        {"contract_date", K::date, "Contrato da venda/troca AAAA-MM-DD", "譲渡・交換契約日 YYYY-MM-DD"},
        {"replacement_contract_date", K::date, "Contrato da nova aquisição AAAA-MM-DD", "取得契約日 YYYY-MM-DD"},
        {"old_seller_name", K::text, "Nome de quem vendeu originalmente o bem anterior", "譲渡資産の取得時売主氏名"},
        {"old_seller_address", K::text, "Endereço do vendedor original", "取得時売主の住所"},
        {"new_seller_name", K::text, "Vendedor do bem recebido", "取得資産の売主氏名"},
        {"new_seller_address", K::text, "Endereço do novo vendedor", "取得資産の売主住所"},
        {"old_area_m2", K::text, "Área do bem anterior (m²)", "譲渡資産の面積（㎡）"},
        {"old_use_category", K::text, "Uso legal antes da operação (ex.: 宅地 / 店舗)", "譲渡資産の用途区分（宅地・店舗等）"},
        {"new_use_category", K::text, "Uso legal do bem recebido", "取得資産の用途区分"},
        {"new_area_m2", K::text, "Área do bem recebido (m²)", "取得資産の面積（㎡）"},
        {"property_address", K::text, "Localização do bem transferido", "譲渡資産の所在地"},
        {"replacement_address", K::text, "Localização do bem recebido", "取得資産の所在地"},
        {"counterparty_name", K::text, "Nome da outra parte", "相手方の氏名・名称"},
        {"counterparty_address", K::text, "Endereço da outra parte", "相手方の住所・所在地"},
        {"not_in_inventory", K::flag, "Os bens não são estoque de revenda.", "両資産は販売用棚卸資産ではありません。"},
    };
    return inputs;
}

// Returned by value, unlike the fixed tables, because the list depends on the regime, the
// combination and the received asset; fetch it again when one of them changes. The form is just
// read, so an answer whose question disappears stays in the facts.
std::vector<ReliefInput> reliefRegimeInputs(const ReliefForm& form) {
    if (form.regime == "exchange58") {
        // The key acquired_for_exchange states what its label denies, which is why that input has
        // a kind of its own instead of flag.
        return {
            {"counterparty_acquired", K::date, "Aquisição pela outra parte AAAA-MM-DD", "相手方の取得日 YYYY-MM-DD"},
            {"cash_received", K::yen, "Torna recebida (¥; nenhuma: 0)", "受取交換差金（円。なしは0）"},
            {"cash_paid", K::yen, "Torna paga (¥; nenhuma: 0)", "支払交換差金（円。なしは0）"},
            {"fixed_asset", K::flag, "O bem transferido é ativo imobilizado.", "譲渡資産は固定資産です。"},
            {"received_fixed_asset", K::flag, "O bem recebido é ativo imobilizado.", "取得資産は固定資産です。"},
            {"same_use", K::flag, "O bem recebido será utilizado na mesma finalidade legal.", "取得資産を同じ用途に使用します。"},
            {"acquired_for_exchange", K::notAcquiredForExchange,
             "A outra parte não adquiriu o bem com finalidade de troca.", "相手方は交換目的で取得した資産ではありません。"},
        };
    }
    std::vector<ReliefInput> inputs = {
        {"old_business_use", K::flag, "Bem anterior utilizado profissionalmente.", "譲渡資産は事業用です。"},
        {"new_business_use", K::flag, "Bem recebido destinado à atividade profissional.", "取得資産は事業用です。"},
        {"no_overlapping_relief", K::flag, "Não acumulo benefício fiscal incompatível.", "同一資産で重複できない特例を適用しません。"},
        {"eligible_sale_transaction", K::flag, "Venda elegível: sem doação, troca, aporte ou dação.",
         "贈与・交換・出資・代物弁済等ではない対象譲渡です。"},
        {"eligible_purchase_transaction", K::flag, "Compra elegível: sem doação, troca ou arrendamento excluído.",
         "贈与・交換・除外リース等ではない対象取得です。"},
        {"continued_business_use_confirmed", K::flag, "Uso e manutenção profissional cumprem os prazos legais.",
         "取得後１年以内の供用・継続使用要件を確認しました。"},
        {"notification_required_completed", K::flag,
         "Notificação tempestiva ou demonstrativo da aquisição prevista conferidos.", "期限内届出又は取得予定資産明細を確認しました。"},
        {"notification_reference", K::text, "Referência da notificação/demonstrativo", "届出・明細書の根拠"},
    };
    if (form.combination == "long_owned") {
        // One option list serves both places, so the old and the new zone are described with the
        // same codes.
        const std::vector<ReliefOption> zones = {{"outside", "Fora da região concentrada", "集中地域以外"},
                                                 {"concentrated", "Região concentrada, fora dos 23 bairros", "集中地域（特別区外）"},
                                                 {"tokyo23", "23 bairros de Tóquio", "東京都特別区"}};
        inputs.push_back({"old_zone", K::choice, "Zona legal do bem anterior", "譲渡資産の区域", zones});
        inputs.push_back({"new_zone", K::choice, "Zona legal do bem recebido", "取得資産の区域", zones});
        inputs.push_back({"old_domestic", K::flag, "Bem anterior no Japão.", "譲渡資産は国内です。"});
        inputs.push_back({"new_domestic", K::flag, "Novo bem no Japão.", "取得資産は国内です。"});
        inputs.push_back({"specified_facility", K::flag, "Instalação enquadrada na relação legal.", "特定施設の要件に該当します。"});
        inputs.push_back({"not_welfare_facility", K::flag, "Não é instalação de bem-estar excluída.",
                          "除外される福利厚生施設ではありません。"});
        inputs.push_back({"old_head_office", K::flag, "Bem anterior da sede principal.", "譲渡資産は主たる事務所資産です。"});
        inputs.push_back({"new_head_office", K::flag, "Novo bem da sede principal.", "取得資産は主たる事務所資産です。"});
    }
    // Depends on the received asset and not on the combination: land brings the question in any
    // replacement, and with no asset chosen it is not asked.
    if (const FixedAsset* received = form.receivedAsset(); received && received->kind == "land") {
        inputs.push_back({"land_facility_or_permit_confirmed", K::flag,
                          "Terreno destinado à instalação ou procedimento legal elegível.",
                          "特定施設の敷地又は対象許可手続に該当します。"});
    }
    // new_domestic is asked under long_owned too, but the combination is a single text, so the key
    // cannot appear twice in one list.
    if (form.combination == "airport") {
        inputs.push_back({"airport_zone_designated_from_20200401", K::flag, "Zona elegível designada a partir de 01/04/2020.",
                          "令和２年４月１日以後の対象指定区域です。"});
        inputs.push_back({"acquisition_outside_noise_zone", K::flag, "Aquisição fora da zona de ruído.", "騒音障害区域外の取得です。"});
        inputs.push_back({"new_domestic", K::flag, "Aquisição no Japão.", "国内での取得です。"});
        inputs.push_back({"agricultural_urban_restriction_satisfied", K::flag,
                          "Restrições de atividade agrícola/florestal atendidas.", "農林業の市街化区域制限を満たします。"});
    }
    if (form.combination == "redevelopment") {
        inputs.push_back({"redevelopment_area_m2", K::text, "Área do projeto (m²)", "再開発施行区域面積（㎡）"});
        inputs.push_back({"redevelopment_zone", K::choice, "Enquadramento da zona", "区域区分",
                          {{"priority", "Área prioritária legal", "法定優先区域"},
                           {"disaster_reconstruction", "Reconstrução após desastre", "被災市街地復興区域"},
                           {"other", "Demais áreas legais", "その他の法定区域"}}});
        inputs.push_back({"existing_urban_zone_confirmed", K::flag, "Zonas urbanas previstas na legislação confirmadas.",
                          "対象の既成市街地等の区域を確認しました。"});
        inputs.push_back({"planning_compliant_fireproof_building", K::flag,
                          "Edificação e plano urbanístico atendem aos requisitos.", "計画に従う中高層耐火建築物等の要件を満たします。"});
    }
    return inputs;
}

const std::vector<ReliefInput>& reliefReceiptInputs() {
    static const std::vector<ReliefInput> inputs = {
        {"date", K::date, "Recebimento não lançado no Histórico — data AAAA-MM-DD", "元帳未記帳の受取日 YYYY-MM-DD"},
        {"amount", K::yen, "Recebimento não lançado — valor (¥)", "元帳未記帳の受取金額（円）"},
    };
    return inputs;
}

const std::vector<ReliefInput>& reliefFractionInputs() {
    static const std::vector<ReliefInput> inputs = {
        {"certified_joint_transfer_cost", K::yen, "Parcela confirmada do custo comum — venda", "共通費用の譲渡分（確認額）"},
        {"certified_taxable_cost", K::yen, "Custo tributável confirmado", "必要経費（確認額）"},
        {"certified_eligible_purchase", K::yen, "Aquisição elegível confirmada", "特例対象取得価額（確認額）"},
        {"certified_deferred_revenue", K::yen, "Receita diferida confirmada", "収入金額の繰延対象額（確認額）"},
        {"fractional_assessment_reference", K::text, "Referência do cálculo fiscal confirmado", "確認済み計算の根拠"},
    };
    return inputs;
}

// The same condition as in checkProceeds, which refuses a positive receivable without a readable
// date, so the two must change together.
bool reliefAsksReceivableDate(const core::Json& facts) {
    const auto receivable = core::intAt(facts, "receivable");
    return receivable && *receivable > 0;
}

// Run refreshReliefForm first: until then form.capitalised is empty and excludes nothing. The
// result points into entries, so that vector must outlive it unchanged. Entries without an id are
// left out because allocations are keyed by id.
std::vector<const Entry*> reliefLinkEntries(const ReliefForm& form, const std::vector<Entry>& entries, bool income) {
    std::vector<const Entry*> offered;
    for (const Entry& entry : entries) {
        if (entry.id.empty() || entry.date.toLocal().year() != 2026 || entry.usage != Usage::commercial ||
            entry.isIncome != income || form.capitalised.count(entry.id)) {
            continue;
        }
        offered.push_back(&entry);
    }
    return offered;
}

void setReliefText(core::Json& holder, const std::string& key, const std::string& text, bool money) {
    if (!money) {
        holder[key] = core::trim(text);
        return;
    }
    // Null replaces the previous amount when the text is no whole number, so an old value cannot
    // linger behind what is shown. A negative number is stored as typed and left to
    // reliefFieldError.
    if (const auto value = integerText(text)) {
        holder[key] = *value;
    } else {
        holder[key] = nullptr;
    }
}

std::string reliefValueText(const core::Json& holder, const std::string& key) {
    const core::Json* value = core::find(holder, key);
    if (!value || value->is_null()) return {};
    return value->is_string() ? value->get<std::string>() : core::compactJson(*value);
}

std::optional<std::string> reliefFieldError(const std::string& text, bool money) {
    const std::string trimmed = core::trim(text);
    // A blank is an error for both kinds of input, so zero has to be typed. For money 0 passes,
    // while -1 and 1.5 do not.
    if (trimmed.empty()) return trIn("asset_relief_form", "Preencha; se nenhum valor, informe 0");
    const auto value = integerText(trimmed);
    if (money && (!value || *value < 0)) {
        return trIn("asset_relief_form", "Informe ienes inteiros");
    }
    return std::nullopt;
}

std::string reliefPreview(const core::Json& assessment) {
    const auto number = [&](const char* key) {
        // A figure missing from the assessment shows as 0. The values passed to tr below must keep
        // the order of its placeholders.
        const core::Json* value = core::find(assessment, key);
        return value ? core::compactJson(*value) : std::string("0");
    };
    const std::string current = number("gain_current");
    const std::string deferred = number("gain_deferred");
    const std::string basis = number("replacement_tax_basis");
    return tr("Ganho tributável agora: ¥{0}\nGanho diferido: ¥{1}\nNova base fiscal: ¥{2}", {current, deferred, basis});
}

// Without a received asset it returns quietly with nothing sealed, so the caller has to make sure
// one is chosen. The hashes come from the copies the form holds, that is, the records the user was
// looking at.
void sealReliefFacts(ReliefForm& form) {
    const FixedAsset* received = form.receivedAsset();
    if (!received) return;
    form.facts["source_hash"] = assetRecordHash(form.source);
    form.facts["replacement_hash"] = assetRecordHash(*received);
    // Only an explicit true counts as reconciled; an absent answer writes false.
    form.facts["ledger_reconciled"] = core::boolAt(form.facts, "not_in_ordinary_income") == true;
    form.facts["confirmed"] = true;
    // The returned pair is dropped, as the call is made for its exceptions. The fields written
    // above stay in the facts when it throws.
    prepareAssetReliefRecords(form.source, *received, form.facts);
}

std::string reliefRefusalText(const std::string& message) {
    return AppLanguage::pick(message, "金額・日付・特例要件と根拠資料を確認してください。");
}

std::string reliefFailureText() {
    return trIn("asset_relief_form", "Não foi possível aplicar. Nenhum par de alterações incompleto será publicado.");
}

} // namespace app
