/*
 * Connects the declaration page to its editors through sets of callbacks. editorHostOf wraps the
 * page in a host whose functions reach the page's state through a guarded pointer, so an editor
 * can hold the host longer than the page lives. declarationEditors gives the page its entry
 * points, and those that receive the page build a new host at each call. A pending item is routed
 * by its target to the editor that settles it, with the current draft and projection deciding
 * between alternatives.
 */
#include "app/declaration/ui/declaration_editors.h"

#include <QPointer>

#include "app/declaration/business_edits.h"
#include "app/declaration/etax_disposals.h"
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"
#include "app/declaration/ui/declaration_sections_view.h"
#include "app/declaration/ui/fiscal_row_dialog.h"
#include "app/declaration/ui/questionnaire_dialog.h"
#include "app/declaration/ui/section_editors.h"
#include "app/shell/failure.h"
#include "app/store/ledger.h"

namespace app {

DeclarationEditorHost editorHostOf(EtaxDeclarationPage& page) {
    // QPointer becomes null when the page is destroyed. The lambdas copy it and test it at each
    // call; capturing the page by reference would leave them dangling.
    QPointer<EtaxDeclarationPage> self(&page);
    DeclarationEditorHost host;
    host.parent = page.dialogParent();
    host.names = page.nameSuggestions();
    host.draft = [self] { return self ? self->state().draftCopy() : core::Json::object(); };
    host.projection = [self]() -> const EtaxLedgerProjection* { return self ? self->state().projection() : nullptr; };
    host.save = [self](core::Json copy, std::function<void(bool)> after) {
        // With the page gone nothing is stored and after is not called either, so an editor must
        // not rely on after for its own clean-up.
        if (!self) return;
        self->state().save(std::move(copy), [after](bool ok) {
            if (after) after(ok);
        });
    };
    host.message = [self](const std::string& title, const std::string& text) {
        if (self) self->state().message(title, text);
    };
    host.contacts = [self]() -> std::vector<Contact> {
        if (!self) return {};
        // A failed read is reported and swallowed here, so an exception does not reach the dialog
        // that only wanted suggestions.
        try {
            Ledger ledger = self->state().ledger();
            return ledger.readContacts();
        } catch (...) {
            reportFailure("tolvek.declaration", "reading the contacts for the suggestions");
            return {}; // the suggestions go without the contacts
        }
    };
    host.editDeduction = [self](const std::string& kind, std::optional<std::size_t> index,
                                const std::vector<std::string>& highlight) {
        if (self) self->editDeduction(kind, index, highlight);
    };
    host.questionnaire = [self](const std::vector<std::string>& highlight) {
        if (self) self->questionnaire(highlight);
    };
    host.shown = [self] { return !self.isNull(); };
    return host;
}

DeclarationEditors declarationEditors() {
    DeclarationEditors editors;
    editors.questionnaire = [](EtaxDeclarationPage& page, const std::vector<std::string>& highlight) {
        questionnaire(editorHostOf(page), highlight);
    };
    editors.fiscalRow = [](QWidget* parent, const FiscalRowRequest& request) {
        FiscalRowOptions options;
        // Addresses that are not text are skipped one by one, and a value that is not a map leaves
        // the options without addresses.
        if (request.addresses.is_object()) {
            for (const auto& [name, address] : request.addresses.items()) {
                if (address.is_string()) options.addresses[name] = address.get<std::string>();
            }
        }
        options.nameGroup = request.nameGroup;
        if (request.previousCandidates.is_array()) {
            for (const core::Json& candidate : request.previousCandidates) options.previousCandidates.push_back(candidate);
        }
        options.taxpayerAddress = request.taxpayerAddress;
        options.names = request.names;
        // The row is passed as a pointer into the request, null when the request has none, so the
        // request must outlive the call.
        return fiscalRow(parent, request.kind, request.row ? &*request.row : nullptr, request.highlight, options);
    };
    editors.deductionSections = [](EtaxDeclarationPage& page) { return deductionSections(editorHostOf(page)); };
    editors.businessSections = [](EtaxDeclarationPage& page) { return businessSections(editorHostOf(page)); };
    editors.editAoiroRegime = [](EtaxDeclarationPage& page) { editAoiroRegime(editorHostOf(page)); };
    // The result tells the caller whether the target was handled here; false comes from an
    // ambiguous rent and from a target without a case.
    editors.openPendingTarget = [](EtaxDeclarationPage& page, const PendingItem& item) {
        const DeclarationEditorHost host = editorHostOf(page);
        switch (item.target) {
        case PendingTarget::rents: {
            const core::Json rows = core::valueAt(core::valueAt(core::valueAt(page.state().draft(), "input"), "profile"), "rents");
            const std::size_t count = rows.is_array() ? rows.size() : 0;
            // The item's row position is checked against the rents as they are now, since it may
            // lie past the end. With three rents, position 1 opens the second. With no usable
            // position, a single rent opens as row 0, an empty list opens the editor without a
            // row, and several rents show the information page because none can be chosen.
            if (const std::optional<std::size_t> row = rowPosition(item); row && *row < count) {
                editBusinessDetail(host, "rent", *row, item.fields);
            } else if (count > 1) {
                page.state().showInformation();
                return false;
            } else {
                editBusinessDetail(host, "rent", count == 1 ? std::optional<std::size_t>(0) : std::nullopt);
            }
            return true;
        }
        case PendingTarget::aoiro: editAoiroRegime(host); return true;
        case PendingTarget::revenue: editCounterpartyList(host, "revenue_rows", !item.fields.empty()); return true;
        case PendingTarget::purchase: editCounterpartyList(host, "purchase_rows", !item.fields.empty()); return true;
        case PendingTarget::wages: {
            // In a blue return unsound family links are mended in the blue
            // settings; a shortfall past them belongs to the employee rows.
            const EtaxLedgerProjection* projection = page.state().projection();
            // No projection, or one not loaded, counts as unsound, so a blue return then goes to
            // the regime editor and not to the employee rows.
            const bool linksSound = projection && projection->loaded() && projection->familyLinksSound();
            if (core::valueAt(extensionsOf(page.state().draft()), "aoiro").is_object() && !linksSound) {
                editAoiroRegime(host);
            } else {
                editWages(host, true);
            }
            return true;
        }
        case PendingTarget::disposal: {
            // Without a disposal this year, the Assets screen is where one is recorded.
            const EtaxLedgerProjection* projection = page.state().projection();
            // The tests run left to right, so the asset report is read only from a loaded
            // projection.
            if (!projection || !projection->loaded() ||
                yearDisposalRows(projection->assetReport(), projection->year()).empty()) {
                page.openAssets();
            } else {
                // Opens the first of the year's disposals, which the check above has shown to
                // exist.
                reviewDisposal(host, 0);
            }
            return true;
        }
        case PendingTarget::carryforward: editExtendedSection(host, "carryforward"); return true;
        case PendingTarget::rental: editExtendedSection(host, "rental"); return true;
        case PendingTarget::salaryAdjustment: editExtendedSection(host, "salary_adjustment"); return true;
        case PendingTarget::pensions: editExtendedSection(host, "pensions"); return true;
        case PendingTarget::investments: editExtendedSection(host, "investments"); return true;
        case PendingTarget::realEstate: editExtendedSection(host, "real_estate_sales"); return true;
        case PendingTarget::classification: {
            const EtaxLedgerProjection* projection = page.state().projection();
            // The list must be non-empty before front is taken. Only the first unclassified item
            // is opened, and with none left the target still counts as handled.
            if (projection && projection->loaded() && !projection->summary().unclassified().empty()) {
                classify(host, projection->summary().unclassified().front());
            }
            return true;
        }
        default: return false;
        }
    };
    return editors;
}

} // namespace app
