/*
 * Drives the shares and dividends section from one table of row kinds, whose field descriptions
 * steer the loading, checking and saving of a row. While a row is edited, typed values live as
 * text in the form's texts, and check boxes and selections live directly in its JSON row; saving
 * merges the two. The whole section keeps one list of rows per kind, matched to the table by
 * position. Saving the section rebuilds it from those lists and passes it to the shares calculator
 * before it enters the copied extensions. A refused field name is traced back through the same
 * table to its list, row and label.
 */
#include "app/sections/etax_investment_record.h"

#include <stdexcept>

#include "app/i18n/app_language.h"
#include "app/sections/section_frame.h"
#include "app/shell/record_ids.h"
#include "core/text.h"
#include "etax_lab/investments_2026.h"

namespace app {

namespace {

using F = InvestmentField;

F text(std::string_view key, PickedText label, int maxLength = 0, bool optional = false) {
    F field{key, label};
    field.maxLength = maxLength;
    field.optional = optional;
    return field;
}

// The values after the label are set by position, so this relies on whole and optional being the
// third and fourth members of InvestmentField. Without a fallback, a missing amount is not
// prefilled and the user has to enter it, unless the field is optional.
F whole(std::string_view key, PickedText label, std::optional<std::int64_t> fallback = std::nullopt,
        bool optional = false) {
    F field{key, label, true, optional};
    if (fallback) field.fallback = *fallback;
    return field;
}

F check(std::string_view key, PickedText label, bool fallback = false) {
    F field{key, label};
    field.check = true;
    field.fallback = fallback;
    return field;
}

// The list must not be empty: isTextField would then take the field for a text field. No fallback
// is set, so a new row starts with the first choice.
F choice(std::string_view key, PickedText label, std::vector<SectionChoice> choices) {
    F field{key, label};
    field.choices = std::move(choices);
    return field;
}

// Whole numbers and dates count as text fields too, because they are typed. This test decides
// whether a value is kept in the form's texts or in its row, so loading and saving must both use
// it.
bool isTextField(const F& field) { return !field.check && field.choices.empty(); }

} // namespace

const std::vector<InvestmentKind>& investmentKinds() {
    // The position in this table is the index into InvestmentForm::lists and the kind number of a
    // refused row. Reordering is harmless only while every user of those indexes reads this same
    // table. A field's key is also its key in the stored row.
    static const std::vector<InvestmentKind> kinds = {
        {"account", "accounts",
         {"Conta especificada — relatório anual", "特定口座年間取引報告書"},
         {"Contas especificadas (特定口座)", "特定口座"},
         {text("broker", {"Corretora", "金融商品取引業者等"}, 40),
          text("branch", {"Agência (opcional)", "支店名（任意）"}, 0, true),
          text("address", {"Endereço no relatório", "所在地"}),
          choice("account_kind", {"Tipo da conta", "口座区分"},
                 {{"withholding", {"Com retenção (源泉徴収あり)", "源泉口座"}}, {"simple", {"Sem retenção (簡易申告)", "簡易申告口座"}}}),
          choice("broker_type", {"Tipo de instituição", "業者の種類"},
                 {{"securities", {"Corretora de valores", "証券会社"}}, {"bank", {"Banco", "銀行"}}, {"other", {"Outra", "その他"}}}),
          choice("office_type", {"Tipo de agência", "店舗の種類"},
                 {{"head", {"Matriz", "本店"}}, {"branch", {"Filial", "支店"}}, {"sub", {"Posto de atendimento", "出張所"}},
                  {"other", {"Outro", "その他"}}}),
          whole("proceeds", {"Total das vendas (¥)", "譲渡の対価の額（円）"}),
          whole("cost", {"Custo + despesas (¥)", "取得費及び譲渡費用の額（円）"}),
          whole("national_withholding", {"Imposto nacional retido (¥)", "源泉徴収税額（所得税・円）"}, 0),
          check("certificate_confirmed", {"Conferi com o relatório anual da corretora", "年間取引報告書と照合しました"})},
         core::Json::object()},
        {"operation", "operations",
         {"Compra ou venda de ações (conta geral / NISA)", "株式の売買（一般口座・NISA）"},
         {"Compras e vendas (conta geral / NISA)", "売買（一般口座・NISA）"},
         {choice("type", {"Operação", "区分"}, {{"buy", {"Compra", "取得"}}, {"sell", {"Venda", "譲渡"}}}),
          choice("class", {"Classe", "株式の区分"},
                 {{"listed", {"Cotadas (上場株式等)", "上場株式等"}}, {"unlisted", {"Não cotadas (一般株式等)", "一般株式等"}}}),
          check("nisa", {"Conta NISA (isenta, fora da declaração)", "NISA口座（非課税・申告対象外）"}),
          text("security", {"Nome do título (銘柄)", "銘柄"}, 60),
          text("date", {"Data (AAAA-MM-DD)", "年月日（YYYY-MM-DD）"}),
          whole("quantity", {"Quantidade", "数量"}),
          whole("amount", {"Valor total (¥)", "金額（円）"}),
          whole("fee", {"Comissões e despesas (¥)", "手数料等（円）"}, 0),
          text("counterparty", {"Vendido para (nome e local; só vendas)", "譲渡先（所在地・名称、譲渡のみ）"}, 100, true),
          check("through_eligible_broker", {"Venda de cotada feita por meio de corretora", "上場株式を金融商品取引業者等を通じて譲渡"}),
          check("records_confirmed", {"Conferi os comprovantes", "証拠書類を確認しました"})},
         core::Json::object()},
        {"dividend", "dividends",
         {"Dividendo de ação cotada (tributação separada)", "上場株式の配当（申告分離課税）"},
         {"Dividendos de 2026", "令和8年分の配当"},
         {text("payer", {"Pagador", "支払者"}),
          text("address", {"Endereço / local do pagamento", "所在地"}),
          whole("gross", {"Dividendo bruto (¥)", "配当の額（円）"}),
          whole("national_withholding", {"Imposto nacional retido (¥)", "源泉徴収税額（所得税・円）"}, 0),
          whole("debt_interest", {"Juros de empréstimo para a compra (¥, opcional)", "負債の利子（円・任意）"}, std::nullopt, true),
          check("nisa", {"Conta NISA (isenta, fora da declaração)", "NISA口座（非課税・申告対象外）"}),
          check("listed", {"Ação cotada", "上場株式等"}, true),
          check("separate_taxation", {"Optei pela tributação separada (申告分離課税)", "申告分離課税を選択"}),
          check("major_shareholder", {"Tenho 3% ou mais da empresa", "発行済株式の3％以上を保有"}),
          check("certificate_confirmed", {"Conferi o comprovante de pagamento", "支払通知書を確認しました"})},
         {{"year", 2026}}},
        {"prior", "prior_losses",
         {"Perda anterior de ações cotadas", "前年以前の上場株式の譲渡損失"},
         {"Perdas anteriores (até 3 anos)", "繰越損失（3年以内）"},
         {choice("year", {"Ano da perda", "損失が生じた年"},
                 {{"2023", {"2023", "令和5年"}}, {"2024", {"2024", "令和6年"}}, {"2025", {"2025", "令和7年"}}}),
          whole("loss", {"Perda original (¥)", "譲渡損失の金額（円）"}),
          whole("previously_used", {"Já compensado antes de 2026 (¥)", "前年までに控除した額（円）"}, 0),
          check("original_return_filed", {"Declarada com o anexo no ano da perda", "損失の年に明細書を添付して申告"}),
          check("continuous_returns_filed", {"Declarações entregues em todos os anos seguintes", "その後も連続して申告"}),
          check("listed_eligible_loss", {"Perda de ações cotadas via corretora (elegível)", "繰越控除の対象となる上場株式の損失"})},
         {{"nisa", false}}},
    };
    return kinds;
}

// An unknown kind throws instead of returning a default, so callers have to pass one of the
// table's names.
const InvestmentKind& investmentKind(std::string_view kind) {
    for (const InvestmentKind& item : investmentKinds()) {
        if (item.kind == kind) return item;
    }
    throw std::invalid_argument("unknown investment row kind");
}

InvestmentRowForm investmentRowForm(const InvestmentKind& kind, const core::Json* row) {
    InvestmentRowForm form;
    form.row = sectionWorkingCopy(row ? *row : core::Json::object());
    // The year of a prior loss is chosen as text and stored as a number.
    if (kind.kind == "prior" && form.row.contains("year") && form.row["year"].is_number_integer()) {
        form.row["year"] = form.row["year"].dump();
    }
    for (const F& field : kind.fields) {
        const std::string key(field.key);
        // A stored null counts as absent and so receives the default as well.
        const bool absent = !form.row.contains(key) || form.row[key].is_null();
        if (isTextField(field)) {
            std::string value = recordText(form.row, key);
            // A missing fee has the fallback 0 and starts as the text "0". A string fallback is
            // read with get, since dump would put quotes around it.
            if (absent && field.fallback) value = field.fallback->is_string() ? field.fallback->get<std::string>()
                                                                              : field.fallback->dump();
            form.texts[key] = value;
        } else if (absent) {
            // The default goes into the row itself, so a control the user never touches is still
            // saved with the value it started from. The front of choices exists here: a field that
            // is neither text nor a check box has at least one choice.
            if (field.check) form.row[key] = field.fallback.value_or(core::Json(false));
            else form.row[key] = field.fallback ? *field.fallback : core::Json(std::string(field.choices.front().value));
        }
    }
    return form;
}

// Works in two passes: the first collects the problems of all text fields and builds nothing if
// there are some, the second writes the values into a copy of the row. The form is left unchanged.
RecordSave saveInvestmentRow(const InvestmentKind& kind, const InvestmentRowForm& form, RecordIdClock& ids) {
    RecordSave save;
    for (const F& field : kind.fields) {
        if (!isTextField(field)) continue;
        const std::string text = trimmedText(form.texts, field.key);
        // An empty optional field passes without a number check. For a required amount, empty and
        // zero differ: the user has to type 0.
        if (text.empty() && !field.optional) {
            save.problems[std::string(field.key)] = tr("Preencha; se nenhum, informe 0");
        } else if (!text.empty() && field.whole && !sectionWholeYen(text)) {
            save.problems[std::string(field.key)] = tr("Informe um inteiro não negativo");
        }
    }
    if (!save.problems.empty()) return save;
    core::Json row = form.row;
    // Fixed values replace whatever the row held, so a saved dividend carries the year 2026 and a
    // saved prior loss carries nisa false.
    for (const auto& [key, value] : kind.fixed.items()) row[key] = value;
    // An existing id is kept, so editing does not change a row's identity. A new sale, for
    // example, asks for an id with the prefix "operation-".
    if (!row.contains("id") || row["id"].is_null()) row["id"] = ids.next(std::string(kind.kind) + "-");
    for (const F& field : kind.fields) {
        if (!isTextField(field)) continue;
        const std::string key(field.key);
        const std::string text = trimmedText(form.texts, key);
        // Only optional fields can still be empty here. The key is erased because the row began as
        // a copy of the opened one, and a cleared field would otherwise keep its old value.
        if (text.empty()) row.erase(key);
        else if (field.whole) row[key] = amountText(form.texts, key);
        else row[key] = text;
    }
    // Reverses the conversion made in investmentRowForm: the chosen "2024" is stored as the number
    // 2024.
    if (kind.kind == "prior" && row.contains("year") && row["year"].is_string()) {
        if (const auto year = sectionWholeYen(row["year"].get<std::string>())) row["year"] = *year;
    }
    save.record = std::move(row);
    return save;
}

// The three named kinds return early, so the last line serves prior losses.
std::string investmentLine(const InvestmentKind& kind, const core::Json& row) {
    const auto value = [&row](const char* key) { return recordText(row, key); };
    if (kind.kind == "account") {
        return value("broker") + " · " + tr("vendas") + " ¥ " + value("proceeds") + " · " +
               tr("custo") + " ¥ " + value("cost");
    }
    if (kind.kind == "operation") {
        std::string line = value("date") + " · " +
                           (value("type") == "buy" ? trIn("etax_investment_record", "Compra") : trIn("etax_investment_record", "Venda")) +
                           " · " + value("security") + " × " + value("quantity") + " · ¥ " + value("amount");
        // Only a stored boolean true counts; a missing key or the text "true" does not. NISA is
        // tested before the class, so a listed share held in NISA ends with NISA alone.
        const auto flag = [&row](const char* key) { return row.contains(key) && row[key] == true; };
        if (flag("nisa")) line += " · NISA";
        else if (value("class") == "listed") line += tr(" · cotada");
        else line += tr(" · não cotada");
        return line;
    }
    if (kind.kind == "dividend") return value("payer") + " · ¥ " + value("gross");
    return value("year") + " · ¥ " + value("loss");
}

InvestmentForm investmentForm(const core::Json& extensions) {
    InvestmentForm form;
    form.extensions = sectionWorkingCopy(extensions);
    const auto stored = form.extensions.find("investments");
    // True for any stored value other than null, even one that is not an object; such a value is
    // then read as an empty section.
    form.hadSection = stored != form.extensions.end() && !stored->is_null();
    const core::Json section =
        form.hadSection && stored->is_object() ? *stored : core::Json::object();
    form.confirmed = section.contains("confirmed") && section["confirmed"] == true;
    // A list is added for each kind, even when the section has none, because saveInvestments finds
    // the lists by position.
    for (const InvestmentKind& kind : investmentKinds()) {
        std::vector<core::Json> rows;
        const auto list = section.find(std::string(kind.listKey));
        if (list != section.end() && list->is_array()) {
            for (const core::Json& item : *list) {
                // An item that is not an object becomes an empty row instead of being dropped, so
                // the rows after it keep their positions.
                rows.push_back(item.is_object() ? core::Json::parse(item.dump()) : core::Json::object());
            }
        }
        form.lists.push_back(std::move(rows));
    }
    return form;
}

// The form needs one list per kind, as investmentForm builds it, because the lists are indexed
// without a bounds check. The section is written afresh from the confirmation and these lists, so
// other keys of a stored section are not carried over.
core::Json saveInvestments(const InvestmentForm& form) {
    core::Json section = {{"confirmed", form.confirmed}};
    for (std::size_t at = 0; at < investmentKinds().size(); ++at) {
        section[std::string(investmentKinds()[at].listKey)] = core::Json(form.lists[at]);
    }
    // Called for its refusal; the result is not used. An exception here leaves before the changed
    // copy exists.
    etax::investments2026(core::Json::parse(section.dump()));
    core::Json result = form.extensions;
    result["investments"] = std::move(section);
    return result;
}

// For "operations.1.quantity" the list "operations" gives kind 1, and the key "quantity" gives
// that field's label. A key outside the kind's fields still yields the row, but with no label
// passed on; an unknown list yields nothing.
std::optional<InvestmentRefusedRow> investmentRefusedRow(std::string_view field) {
    const std::optional<RefusedRow> refused = refusedSectionRow(field);
    if (!refused) return std::nullopt;
    for (std::size_t at = 0; at < investmentKinds().size(); ++at) {
        const InvestmentKind& kind = investmentKinds()[at];
        if (kind.listKey != refused->list) continue;
        std::optional<std::string> label;
        for (const InvestmentField& each : kind.fields) {
            if (each.key == refused->key) label = each.label.text();
        }
        return InvestmentRefusedRow{at, refused->row, refusedRowText(label)};
    }
    return std::nullopt;
}

// Drops the section from a copy, so the form still holds it and the other extensions stay as they
// were.
core::Json removeInvestments(const InvestmentForm& form) {
    core::Json result = form.extensions;
    result.erase("investments");
    return result;
}

} // namespace app
