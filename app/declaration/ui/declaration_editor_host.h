#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/declaration/picked_text.h"
#include "app/store/contact.h"
#include "core/json.h"

class QWidget;

namespace app {

class EtaxLedgerProjection;
class NameSuggestions;

// What the editors of the declaration page need of the page: its draft and
// projection as they are now, and its one way of storing a changed copy
// (the page's guard running its protected save off the UI thread). The
// editors never store anything themselves.
struct DeclarationEditorHost {
    QWidget* parent = nullptr;
    // A copy of the page's draft now.
    std::function<core::Json()> draft;
    // The page's projection (null while it has none).
    std::function<const EtaxLedgerProjection*()> projection;
    // Stores the copy under the page's guard (off the UI thread); after runs
    // with true once it was stored and shown, false when the guard failed.
    std::function<void(core::Json copy, std::function<void(bool ok)> after)> save;
    // The page's saving of one deduction row through the row editor.
    std::function<void(const std::string& kind, std::optional<std::size_t> index,
                       const std::vector<std::string>& highlight)>
        editDeduction;
    // The page's message box.
    std::function<void(const std::string& title, const std::string& text)> message;
    // The ledger's contacts for the name suggestions; a failed read is none.
    std::function<std::vector<Contact>()> contacts;
    // The page's names, which its dialogs offer while typing; the editors
    // add the books' names to them. None: plain name fields.
    std::shared_ptr<NameSuggestions> names;
    // The page's questionnaire, which the editors open when the draft lacks
    // what they need (the input, the taxpayer's birth).
    std::function<void(const std::vector<std::string>& highlight)> questionnaire;
    // False once the page is gone: an editor that waited stops there.
    std::function<bool()> shown;

    bool stillShown() const { return !shown || shown(); }
    void say(const PickedText& title, const PickedText& text) const {
        if (message) message(title.text(), text.text());
    }
};

} // namespace app
