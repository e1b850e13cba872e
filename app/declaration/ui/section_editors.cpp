/*
 * Opens the dialogs that edit single sections of the tax declaration and writes their answers back
 * into the draft. The usual path reads the draft from the host, turns to the questionnaire when
 * the basic input is missing, runs a dialog, checks that the page is still shown, applies the
 * answer to a copy and hands that copy to host.save. Cancelling therefore leaves the draft as it
 * was. Book figures come from the host's ledger projection, which may be absent or not yet loaded,
 * so the editors fall back to the draft or to empty lists. Apart from the constant table of
 * section openers, no state is kept here between calls.
 */
#include "app/declaration/ui/section_editors.h"

#include <algorithm>
#include <functional>
#include <map>
#include <unordered_set>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/declaration/business_edits.h"
#include "app/declaration/deduction_edits.h"
#include "app/declaration/etax_disposals.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"
#include "app/declaration/picked_text.h"
#include "app/declaration/ui/declaration_editor_host.h"
#include "app/declaration/ui/fiscal_row_dialog.h"
#include "app/reports/report_data.h"
#include "app/sections/etax_aoiro_record.h"
#include "app/sections/etax_counterparties_dialog.h"
#include "app/sections/etax_salary_adjustment.h"
#include "app/sections/ui/etax_aoiro_dialog.h"
#include "app/sections/ui/etax_casualty_dialog.h"
#include "app/sections/ui/etax_counterparties_dialog.h"
#include "app/sections/ui/etax_disposal_dialog.h"
#include "app/sections/ui/etax_extended_dialog.h"
#include "app/sections/ui/etax_inherited_annuity_dialog.h"
#include "app/sections/ui/etax_inventory_dialog.h"
#include "app/sections/ui/etax_investment_dialog.h"
#include "app/sections/ui/etax_realty_dialog.h"
#include "app/sections/ui/etax_salary_adjustment_dialog.h"
#include "app/sections/ui/etax_wages_dialog.h"
#include "app/sections/ui/etax_white_carry_dialog.h"
#include "app/shell/name_suggestions.h"
#include "app/shell/ui/app_dialog.h"
#include "app/shell/ui/qt_text.h"
#include "core/yen.h"

namespace app {
namespace {

using core::Json;
using SectionOpener = std::function<std::optional<Json>(const DeclarationEditorHost&, const Json& draft,
                                                        const Json& extensions)>;

QString pickSectionEditors(std::string_view portuguese, std::string_view japanese) {
    return qs(AppLanguage::pick(portuguese, japanese));
}

// Goes through text and back, so the result shares no storage with the source and can be changed
// freely while the original draft is still being read.
Json deepCopy(const Json& value) { return core::parseJson(core::compactJson(value)); }

// Folds three cases into null: no projection callback, a callback that returns nothing, and a
// projection that has not finished loading. Callers need only the one null test before they read
// entries, assets or totals.
const EtaxLedgerProjection* projectionOf(const DeclarationEditorHost& host) {
    const EtaxLedgerProjection* projection = host.projection ? host.projection() : nullptr;
    return projection && projection->loaded() ? projection : nullptr;
}

// The business amounts: the projection's input when it has them, else the draft's.
Json businessAmounts(const DeclarationEditorHost& host, const Json& draft) {
    // A projection whose input lacks "business" falls through to the draft as well. On that
    // fallback a value that is not an object becomes an empty object, so the caller can look up
    // keys without testing the type first.
    const EtaxLedgerProjection* projection = projectionOf(host);
    if (projection && projection->input() && projection->input()->contains("business")) {
        return (*projection->input())["business"];
    }
    const Json& business = core::valueAt(core::valueAt(draft, "input"), "business");
    return business.is_object() ? business : Json::object();
}

// A birth value that is absent or not a string gives an empty string, so the dialogs must cope
// with an unknown birth date.
std::string birthOf(const Json& draft) {
    const Json& birth = core::valueAt(core::valueAt(core::valueAt(draft, "input"), "profile"), "birth");
    return birth.is_string() ? birth.get<std::string>() : std::string();
}

std::optional<Json> extendedFiscal(const DeclarationEditorHost& host, std::string_view section, const Json& draft,
                                   const Json& extensions) {
    // The callback below captures this shared pointer by value, not the host, so the suggestions
    // stay alive for as long as the dialog keeps the callback. Through it the fiscal dialog can
    // open the inherited annuity editor on top of itself, with a parent of its own choosing.
    const std::shared_ptr<const NameSuggestions> names = host.names;
    return editExtendedFiscal(
        host.parent, section, extensions, birthOf(draft), RecordIdClock::system(),
        [names](QWidget* parent, const Json* record) {
            return editInheritedAnnuity(parent, record, RecordIdClock::system(), names);
        },
        names);
}

// The dialogs of the extended sections.
const std::map<std::string, SectionOpener, std::less<>>& sectionOpeners() {
    // Built once, on first use. The keys also decide what extendedSectionAvailable reports, so
    // adding an entry here both announces the section and makes it editable. The std::less<>
    // comparator lets a string_view be looked up without building a std::string.
    static const std::map<std::string, SectionOpener, std::less<>> openers = {
        {"pensions", [](const DeclarationEditorHost& host, const Json& draft, const Json& extensions) {
             return extendedFiscal(host, "pensions", draft, extensions);
         }},
        {"self_medication", [](const DeclarationEditorHost& host, const Json& draft, const Json& extensions) {
             return extendedFiscal(host, "self_medication", draft, extensions);
         }},
        {"salary_adjustment", [](const DeclarationEditorHost& host, const Json&, const Json& extensions) {
             return editSalaryAdjustment(host.parent, extensions);
         }},
        {"carryforward", [](const DeclarationEditorHost& host, const Json&, const Json& extensions) {
             return editWhiteCarry(host.parent, extensions);
         }},
        {"personal_casualties", [](const DeclarationEditorHost& host, const Json&, const Json& extensions) {
             return editPersonalCasualties(host.parent, extensions);
         }},
        {"inventory", [](const DeclarationEditorHost& host, const Json& draft, const Json& extensions) {
             // The only opener that needs the business amounts, which is why they are worked out
             // here and not passed to every opener.
             return editFiscalInventory(host.parent, extensions, blankAsZero(businessAmounts(host, draft)));
         }},
        {"rental", [](const DeclarationEditorHost& host, const Json&, const Json& extensions) {
             const EtaxLedgerProjection* projection = projectionOf(host);
             // Without a loaded projection the rental editor still opens, only with no assets and
             // no entries to offer.
             const std::vector<FixedAsset> assets = projection ? projection->assetReport().assets() : std::vector<FixedAsset>{};
             // The projection's own entries, read in place: never copied on the UI thread.
    const std::vector<Entry> none;
    // Both branches must be const vectors that already exist, so that the conditional yields a
    // reference. Writing a temporary in place of none would turn the result into a copy of the
    // whole entry list. The same pattern returns in the editors below.
    const std::vector<Entry>& entries = projection ? projection->entries().all() : none;
             return editRental(host.parent, extensions, assets, entries, RecordIdClock::system(), host.names);
         }},
        {"real_estate_sales", [](const DeclarationEditorHost& host, const Json&, const Json& extensions) {
             return editRealEstateSales(host.parent, extensions);
         }},
        {"investments", [](const DeclarationEditorHost& host, const Json&, const Json& extensions) {
             return editInvestments(host.parent, extensions, RecordIdClock::system(), host.names);
         }},
    };
    return openers;
}

// Opens the questionnaire in place of an editor that needs data it asks.
void sendToQuestionnaire(const DeclarationEditorHost& host) {
    // A host without a questionnaire callback makes this a silent no-op. The empty list means that
    // no question is highlighted.
    if (host.questionnaire) host.questionnaire({});
}

} // namespace

// Works in three steps: send the user to the questionnaire if the draft needs it, stop with a
// message if the business figures are not ready for a first blue return, then collect the book
// figures and open the regime dialog.
void editAoiroRegime(const DeclarationEditorHost& host, bool preferBlue) {
    const Json draft = host.draft();
    if (regimeNeedsQuestionnaire(draft)) {
        sendToQuestionnaire(host);
        return;
    }
    const Json& input = draft["input"];
    // An "aoiro" object among the extensions is what counts as an existing blue return here; its
    // contents are not looked at.
    const bool blue = core::valueAt(extensionsOf(draft), "aoiro").is_object();
    if (core::valueAt(input, "declaration_kind") != "salary") {
        const EtaxLedgerProjection* projection = host.projection ? host.projection() : nullptr;
        const Json* amounts = &core::valueAt(input, "business");
        if (projection && projection->input() && projection->input()->contains("business")) {
            amounts = &(*projection->input())["business"];
        }
        // Incomplete figures stop only a user who has no blue record yet. With complete false and
        // an existing record the dialog still opens, so the record stays editable, and
        // booksConfirmed below tells it that the figures are not confirmed.
        if (!businessIncomeBeforeBlue(*amounts).complete && !blue) {
            std::string text = app::tr("Antes de configurar o regime, confirme estoque, mercadoria retirada para uso próprio, outras receitas, bens e depreciação.");
            // Nothing has been saved at this point, so when the user was heading for the blue
            // return the text adds that the declaration stays white.
            if (preferBlue) {
                text += "\n\n" + app::tr("A declaração continua Branca. Depois de conferir, escolha a Azul em \"Dados do declarante\".");
            }
            if (host.message) host.message(app::tr("Ainda falta conferir"), text);
            return;
        }
    }
    const EtaxLedgerProjection* projection = projectionOf(host);
    AoiroFigures figures;
    if (core::valueAt(input, "declaration_kind") != "salary") {
        const BusinessIncome income = businessIncomeBeforeBlue(businessAmounts(host, draft));
        // The income is passed on even when it is incomplete; booksConfirmed must be read together
        // with it. A salary declaration leaves both fields at their defaults.
        figures.businessIncome = income.income;
        figures.booksConfirmed = income.complete;
    }
    if (projection) {
        for (const char* side : {"opening", "closing"}) {
            // A side without balance amounts gets no key in bookBalances at all, which keeps "no
            // balance known" distinct from a balance of zero.
            if (auto amounts = projection->assetReport().balanceAmounts(side)) {
                Json sums = Json::object();
                for (const auto& [category, amount] : *amounts) sums[category] = amount;
                figures.bookBalances[side] = std::move(sums);
            }
        }
        // Without a loaded projection this and the rental figure keep their defaults. The rental
        // figure also needs a computed result, since it is read from that result's tax values.
        figures.hasBusiness = projection->company() && projection->company()->usage == Usage::commercial;
        if (projection->result()) figures.rentalBeforeDeduction = aoiroRentalIncome(core::valueAt(core::valueAt(*projection->result(), "tax"), "values"));
    }
    figures.preferBlue = preferBlue;
    Json copy = deepCopy(draft);
    // The projection's own entries, read in place: never copied on the UI thread.
    const std::vector<Entry> none;
    const std::vector<Entry>& entries = projection ? projection->entries().all() : none;
    const std::optional<Json> answer = editAoiro(host.parent, extensionsOf(copy), figures, entries);
    // The page can go away while the dialog is open, so the answer is dropped unless the host is
    // still shown. The other editors repeat this test after their dialogs for the same reason.
    if (!answer || !host.stillShown()) return;
    applyAoiroAnswer(copy, *answer);
    host.save(std::move(copy), {});
}

bool extendedSectionAvailable(std::string_view section) { return sectionOpeners().contains(section); }

// The questionnaire check comes before the lookup, so a section without an opener can still lead
// to the questionnaire; with the data in place it is simply ignored.
void editExtendedSection(const DeclarationEditorHost& host, std::string_view section) {
    const Json draft = host.draft();
    if (!core::valueAt(draft, "input").is_object() || extendedNeedsQuestionnaire(draft)) {
        sendToQuestionnaire(host);
        return;
    }
    const auto opener = sectionOpeners().find(section);
    if (opener == sectionOpeners().end()) return;
    Json copy = deepCopy(draft);
    // A separate value, not a view into copy: it goes on holding the extensions as they were
    // before the edit while copy is being changed.
    const Json extensions = extensionsOf(copy);
    const std::optional<Json> answer = opener->second(host, copy, extensions);
    if (!answer || !host.stillShown()) return;
    // Takes the old extensions and the new answer side by side, and runs before the answer is
    // written into the copy. The other sections have no such documents to attach and go straight
    // to applyExtendedAnswer.
    if (section == "salary_adjustment") attachSalaryAdjustmentDocuments(copy["input"], extensions, *answer);
    applyExtendedAnswer(copy, section, *answer);
    host.save(std::move(copy), {});
}

// Only an explicit press of the delete button counts as yes. A dialog result that is invalid, or
// that converts to false, is treated as a refusal.
bool confirmDelete(QWidget* parent, const std::string& label) {
    const QVariant answer = showAppDialog(parent, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* text = new QLabel(qs(label) + "\n\n" +
                                pickSectionEditors("Somente este item da declaração será apagado. Os lançamentos da contabilidade não mudam.",
                                     "申告書のこの項目のみ削除します。帳簿は変更されません。"));
        text->setWordWrap(true);
        column->addWidget(text);
        auto* cancel = new QPushButton(pickSectionEditors("Cancelar", "キャンセル"));
        cancel->setObjectName("delete-cancel");
        auto* remove = new QPushButton(pickSectionEditors("Excluir", "削除"));
        remove->setObjectName("delete-confirm");
        QObject::connect(cancel, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, false); });
        QObject::connect(remove, &QPushButton::clicked, &dialog, [&dialog] { closeDialog(dialog, true); });
        dialog.setObjectName("delete-question");
        return dialogContent(dialog, pickSectionEditors("Excluir este item?", "この項目を削除しますか？"), body, {cancel, remove});
    });
    return answer.isValid() && answer.toBool();
}

void deleteDeduction(const DeclarationEditorHost& host, const std::string& kind, std::size_t index,
                     const std::string& label) {
    Json copy = deepCopy(host.draft());
    if (!core::valueAt(copy, "input").is_object()) return;
    // Checked before the question is asked: another salary slip refers to this one as an earlier
    // job, and that link has to be removed there first. The user gets the explanation instead of a
    // confirmation that could not be honoured.
    if (kind == "salary" && salaryIncludedElsewhere(copy, index)) {
        host.say({"Gensen incluído em outro", "他の源泉徴収票に含まれています"},
                 {"Este comprovante está marcado como emprego anterior em outro Gensen. Edite aquele Gensen e desmarque este antes de excluir.",
                  "この票は別の源泉徴収票の前職分として選択されています。先にその票を編集して選択を外してください。"});
        return;
    }
    if (!confirmDelete(host.parent, label) || !host.stillShown()) return;
    // deleteDeductionRow is given this callback so that the salary adjustment documents can be
    // attached again for the changed input. It does nothing when the draft has no salary
    // adjustment.
    deleteDeductionRow(copy, kind, index, [](Json& input) {
        const Json& extensions = core::valueAt(core::valueAt(input, "extra"), "extensions2026");
        if (extensions.is_object() && extensions.contains("salary_adjustment")) {
            // extensions refers into input, which the next call receives for modification, so a
            // copy is needed to keep the arguments stable. The same value serves as before and
            // after because the deletion is not an edit of the extensions themselves.
            const Json both = extensions;
            attachSalaryAdjustmentDocuments(input, both, both);
        }
    });
    host.save(std::move(copy), {});
}

// Saves at once, without asking. The inner call has the same name but takes the draft, so overload
// resolution picks the function that changes the data and this one does not call itself.
void restoreOrdinaryMedical(const DeclarationEditorHost& host) {
    Json copy = deepCopy(host.draft());
    if (!core::valueAt(copy, "input").is_object()) return;
    app::restoreOrdinaryMedical(copy);
    host.save(std::move(copy), {});
}

void editBusinessDetail(const DeclarationEditorHost& host, const std::string& key, std::optional<std::size_t> index,
                        std::vector<std::string> marked) {
    const Json draft = host.draft();
    if (!core::valueAt(draft, "input").is_object()) {
        sendToQuestionnaire(host);
        return;
    }
    Json copy = deepCopy(draft);
    const Json rows = businessDetailRows(copy, key);
    // A missing index or one past the end means a new row. With two rows, index 1 edits the
    // second, while index 2 fails the test 2 < 2 and opens an empty form. The pointer refers into
    // rows, which must therefore stay unchanged until the dialog returns.
    const Json* row = index && *index < rows.size() ? &rows[*index] : nullptr;
    FiscalRowOptions options;
    options.names = host.names;
    // Rent rows use a form of their own and get neither address suggestions nor a totals header,
    // so the entries and contacts are not searched for them.
    if (key != "rent") {
        const EtaxLedgerProjection* projection = host.projection ? host.projection() : nullptr;
        // The projection's own entries, read in place: never copied on the UI thread.
        const std::vector<Entry> none;
        const std::vector<Entry>& entries = projection && projection->loaded() ? projection->entries().all() : none;
        const CounterpartySuggestions suggestions =
            counterpartySuggestions(copy, host.contacts ? host.contacts() : std::vector<Contact>{}, entries);
        if (host.names) host.names->books(suggestions.groups);
        // key has to be one of the keys for which counterpartySuggestions supplies addresses,
        // because at() does not add a missing one.
        options.addresses = suggestions.addresses.at(key);
        options.nameGroup = counterpartyGroup(key);
        // Measured against the list as it was before this edit.
        const std::int64_t bookTotal = projection && projection->loaded()
                                           ? CounterpartyHistory::of(*projection, key).lineTotal : 0;
        const std::int64_t informed = informedAmount(rows);
        options.header = [bookTotal, informed] { return newCounterpartyTotals(bookTotal, informed); };
    }
    const std::optional<Json> saved = fiscalRow(host.parent, key == "rent" ? "rent" : "counterparty", row,
                                                std::move(marked), options);
    if (!saved || !host.stillShown()) return;
    // The index is passed on only if it matched a row. One that was out of range becomes nullopt,
    // in line with the empty form the user filled in.
    storeBusinessDetail(copy, key, row ? index : std::nullopt, *saved);
    host.save(std::move(copy), {});
}

// Edits the whole list of one key in a single dialog and replaces it in one save, whereas
// editBusinessDetail stores a single row. Row forms opened from the list go through editRow and do
// not save by themselves.
void editCounterpartyList(const DeclarationEditorHost& host, const std::string& key, bool highlight) {
    const Json draft = host.draft();
    if (!core::valueAt(draft, "input").is_object()) {
        sendToQuestionnaire(host);
        return;
    }
    const EtaxLedgerProjection* projection = projectionOf(host);
    // The projection's own entries, read in place: never copied on the UI thread.
    const std::vector<Entry> none;
    const std::vector<Entry>& entries = projection ? projection->entries().all() : none;
    const CounterpartySuggestions suggestions =
        counterpartySuggestions(draft, host.contacts ? host.contacts() : std::vector<Contact>{}, entries);
    if (host.names) host.names->books(suggestions.groups);
    const Json stored = businessDetailRows(draft, key);
    std::vector<Json> rows(stored.begin(), stored.end());
    const CounterpartyHistory history = projection ? CounterpartyHistory::of(*projection, key) : CounterpartyHistory{};
    // Lets the list dialog open the row form without knowing the host. The totals come with each
    // request because they change as rows are edited within the list, before anything has reached
    // the draft.
    const CounterpartyRowEditor editRow = [names = host.names](QWidget* parent, const CounterpartyRowRequest& request) {
        FiscalRowOptions options;
        options.names = names;
        if (request.addresses) options.addresses = *request.addresses;
        options.nameGroup = request.nameGroup;
        // The header function copies the request, since it is stored in the options and must not
        // depend on the reference the list dialog passed in.
        options.header = [request] {
            return newCounterpartyTotals(request.bookTotal, request.informed, request.revenue);
        };
        return fiscalRow(parent, "counterparty", request.row, request.marks, options);
    };
    const std::optional<std::vector<Json>> answer =
        editCounterparties(host.parent, suggestions.addresses.at(key), std::move(rows), highlight, history, key,
                           counterpartyGroup(key), editRow);
    if (!answer || !host.stillShown()) return;
    // The draft is fetched again, so the answer is applied to what it holds now and not to the
    // state from before the dialog opened. That is also why the input has to be tested a second
    // time.
    Json copy = deepCopy(host.draft());
    if (!core::valueAt(copy, "input").is_object()) return;
    Json list = Json::array();
    for (const Json& row : *answer) list.push_back(row);
    storeCounterpartyList(copy, key, list);
    host.save(std::move(copy), {});
}

// The dialog can end in two ways besides cancelling: with a new set of wage rows to store, or with
// a book entry the user wants moved to another line.
void editWages(const DeclarationEditorHost& host, bool highlight) {
    const Json draft = host.draft();
    if (!core::valueAt(draft, "input").is_object()) {
        sendToQuestionnaire(host);
        return;
    }
    const EtaxLedgerProjection* projection = projectionOf(host);
    std::vector<Entry> wageEntries;
    std::int64_t bookTotal = 0;
    if (projection) {
        const std::vector<std::string> listed = wageEntryIds(projection->summary());
        // The set makes each lookup constant time on average, as every entry of the books is
        // tested against it. With entries a, b and c and the listed ids c and a, wageEntries
        // becomes a, c: the order is that of the books, not of the list.
        const std::unordered_set<std::string> ids(listed.begin(), listed.end());
        for (const Entry& entry : projection->entries().all()) {
            if (ids.contains(entry.id)) wageEntries.push_back(entry);
        }
        // A blue return's family workers account for their part of the line.
        bookTotal = projection->employeeWagesRecorded();
    }
    const Json& stored = core::valueAt(core::valueAt(core::valueAt(core::valueAt(draft, "input"), "extra"),
                                                     "business_details"), "wage_rows");
    std::vector<Json> rows;
    // Anything but an array is taken as no rows, so the dialog starts empty.
    if (stored.is_array()) rows.assign(stored.begin(), stored.end());
    const std::optional<WagesResult> answer = editEmployeeWages(host.parent, rows, wageEntries, highlight, bookTotal);
    if (!answer || !host.stillShown()) return;
    // A request to reclassify takes precedence: classify opens its own dialog and saves by itself,
    // and no wage rows are stored on this path.
    if (answer->reclassify) {
        classify(host, *answer->reclassify);
        return;
    }
    if (!answer->rows) return;
    Json copy = deepCopy(host.draft());
    if (!core::valueAt(copy, "input").is_object()) return;
    Json list = Json::array();
    for (const Json& row : *answer->rows) list.push_back(row);
    storeWageRows(copy, list);
    host.save(std::move(copy), {});
}

void reviewDisposal(const DeclarationEditorHost& host, std::size_t index) {
    const EtaxLedgerProjection* projection = projectionOf(host);
    if (!projection) return;
    // index counts within this filtered list, not within all assets, so the caller must number its
    // rows by the same function and the same year. An index past the end is ignored.
    const std::vector<const AssetYear*> rows = yearDisposalRows(projection->assetReport(), projection->year());
    if (index >= rows.size()) return;
    const AssetYear& row = *rows[index];
    const Json draft = host.draft();
    const Json& stored = core::valueAt(core::valueAt(draft, "dispositions"), row.asset.id);
    // The first review of an asset starts from an empty object; later ones start from the stored
    // answer.
    const Json answer = stored.is_object() ? stored : Json::object();
    const std::optional<Json> reviewed = editFiscalDisposal(host.parent, row, answer, projection->entries().all());
    if (!reviewed || !host.stillShown()) return;
    Json copy = deepCopy(host.draft());
    // Answers are keyed by asset id, so a second review of the same asset replaces the first and
    // leaves the others alone. The container is created here when the draft has none, or holds
    // something other than an object under that name.
    if (!copy.contains("dispositions") || !copy["dispositions"].is_object()) copy["dispositions"] = Json::object();
    copy["dispositions"][row.asset.id] = *reviewed;
    host.save(std::move(copy), {});
}

void deleteBusinessDetail(const DeclarationEditorHost& host, const std::string& key, std::size_t index,
                          const std::string& label) {
    // The question comes first and the draft is read only after a yes, so the row is removed from
    // the current draft. index must still mean the row whose label was shown.
    if (!confirmDelete(host.parent, label) || !host.stillShown()) return;
    Json copy = deepCopy(host.draft());
    if (!core::valueAt(copy, "input").is_object()) return;
    app::deleteBusinessDetail(copy, key, index);
    host.save(std::move(copy), {});
}

// Offers the declaration lines that fit the entry as buttons and stores the choice in the draft;
// the entry itself is a const reference and stays unchanged.
void classify(const DeclarationEditorHost& host, const Entry& entry) {
    const QVariant chosen = showAppDialog(host.parent, [&](QDialog& dialog) -> QWidget* {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        auto* note = new QLabel(pickSectionEditors("A correção será usada somente nesta declaração.", "この修正は申告書にのみ使用されます。"));
        note->setWordWrap(true);
        column->addWidget(note);
        for (DeclarationLine line : declarationLines()) {
            const DeclarationLineInfo& info = lineInfo(line);
            // Lines without an income flag are never offered, nor are those of the opposite side:
            // for an entry with isIncome false only lines whose flag is false remain.
            if (!info.income || *info.income != entry.isIncome) continue;
            auto* option = new QPushButton(pickSectionEditors(info.portuguese, info.japanese));
            option->setObjectName(qs("line-" + std::string(info.name)));
            option->setFlat(true);
            column->addWidget(option);
            // The button may show Portuguese, yet the result is the Japanese text of the line, so
            // what gets stored does not depend on the display language. The key is captured as a
            // string of its own and does not rely on info.
            QObject::connect(option, &QPushButton::clicked, &dialog,
                             [&dialog, key = std::string(info.japanese)] { closeDialog(dialog, qs(key)); });
        }
        dialog.setObjectName("classify-entry");
        return dialogContent(dialog, qs(entry.description), body, {});
    });
    // Closing the dialog without a choice need not give a string, so the type is tested too before
    // the value is used as a line key.
    if (!chosen.isValid() || chosen.typeId() != QMetaType::QString || !host.stillShown()) return;
    Json copy = host.draft();
    classifyEntry(copy, entry.id, chosen.toString().toStdString(), entry.category);
    host.save(std::move(copy), {});
}

} // namespace app
