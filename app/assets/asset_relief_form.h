#pragma once

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/store/entry.h"
#include "app/store/fixed_asset.h"
#include "core/json.h"

namespace app {

// The kinds of input of the relief form.
enum class ReliefInputKind { date, yen, text, flag, choice, notAcquiredForExchange };

struct ReliefOption {
    const char* code;
    const char* portuguese;
    const char* japanese;
};

// One input of the form: the fact key it writes and its bilingual label.
struct ReliefInput {
    const char* key;
    ReliefInputKind kind;
    const char* portuguese;
    const char* japanese;
    std::vector<ReliefOption> options = {};
};

// The working state of the exchange and replacement relief form for one
// source asset. The facts are the one text-keyed map that is checked,
// previewed and finally applied.
struct ReliefForm {
    FixedAsset source;
    std::vector<FixedAsset> assets;     // as the screen read them
    std::vector<FixedAsset> candidates; // every other asset, then those registered here
    std::optional<std::size_t> received;
    core::Json facts = core::Json::object();
    std::string regime = "exchange58";
    std::string combination = "long_owned";
    std::optional<core::Json> assessment; // the preview's, when the facts prepare
    std::set<std::string> capitalised;    // payments of any asset's purchase

    const FixedAsset* receivedAsset() const { return received ? &candidates[*received] : nullptr; }
};

const std::vector<ReliefOption>& reliefRegimes();
const std::vector<ReliefOption>& reliefCombinations();
const std::vector<ReliefOption>& reliefExpenseRoles();

// The form as it opens: the facts of the source's stored link, and the
// asset that link names when it is among the others.
ReliefForm openReliefForm(const FixedAsset& source, const std::vector<FixedAsset>& assets);

// Chooses a candidate (or appends a registered asset and chooses it): the
// incoming value becomes its cost.
void chooseReliefAsset(ReliefForm& form, std::size_t candidate);
void addReliefAsset(ReliefForm& form, FixedAsset asset);

// Rebuilds what the facts derive (regime, combination, expense totals,
// receipts), the capitalised payments and the preview.
void refreshReliefForm(ReliefForm& form, const std::vector<Entry>& entries);

// The inputs of the form, section by section, as the state shows them.
const std::vector<ReliefInput>& reliefLeadInputs();       // sale date and the two values
const std::vector<ReliefInput>& reliefExpenseRowInputs(); // inside each expense row (after its role)
const std::vector<ReliefInput>& reliefCommonInputs();     // contracts, parties, places
std::vector<ReliefInput> reliefRegimeInputs(const ReliefForm& form);
const std::vector<ReliefInput>& reliefReceiptInputs();    // inside each manual receipt
const std::vector<ReliefInput>& reliefFractionInputs();

// Whether the expected date of the receivable is asked (a receivable above 0).
bool reliefAsksReceivableDate(const core::Json& facts);

// The 2026 business entries of one direction that may be linked to the
// relief: never a payment already capitalised in a purchase.
std::vector<const Entry*> reliefLinkEntries(const ReliefForm& form, const std::vector<Entry>& entries, bool income);

// Writes a typed text under key of holder: a yen input stores its whole
// number or null, others the trimmed text.
void setReliefText(core::Json& holder, const std::string& key, const std::string& text, bool money);
// The text an input starts from.
std::string reliefValueText(const core::Json& holder, const std::string& key);
// The message under a text input at apply, none when it passes.
std::optional<std::string> reliefFieldError(const std::string& text, bool money);

// The preview of the calculator's assessment, in the selected language.
std::string reliefPreview(const core::Json& assessment);

// What apply writes into the facts before the store call: the version hash of
// both records, the ledger-reconciled flag and the confirmation; then the
// pair is prepared once as a check (its refusals pass on).
void sealReliefFacts(ReliefForm& form);

// The messages of a failed apply: a refusal's own message (in Japanese one
// fixed text), any other failure the generic one.
std::string reliefRefusalText(const std::string& message);
std::string reliefFailureText();

} // namespace app
