// The pending checks and review reasons over a loaded projection; apart from
// the rules themselves, which need none.
#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_pending.h"

#include <array>
#include <tuple>

namespace app {
namespace {

// The stock and own-use lines the statement got no value for: neither a
// saved adjustment of the year nor an amount of the draft (nor, without
// stock, a zero). Mirrors how the projection fills those lines.
std::vector<std::string> missingInventoryOf(const EtaxLedgerProjection& projection) {
    std::vector<std::string> missing;
    // When the inventory is ready no key is reported, so the saved figures and the draft are not
    // looked at.
    if (projection.inventoryReady()) return missing;
    const core::Json& business = core::valueAt(core::valueAt(projection.draft(), "input"), "business");
    const bool noStock = core::boolAt(projection.draft(), "has_stock") == false;
    // The flag marks the lines that a draft without stock settles by itself; own use has to be
    // given either way. With has_stock false and nothing saved or entered outside a preview, only
    // household_consumption is reported. The rows stand in the order that
    // PendingFacts::missingInventory promises.
    const std::array<std::tuple<const char*, DeclarationLine, bool>, 3> lines = {{
        {"opening_inventory", DeclarationLine::openingInventory, true},
        {"closing_inventory", DeclarationLine::closingInventory, true},
        {"household_consumption", DeclarationLine::ownUse, false},
    }};
    for (const auto& [key, line, stock] : lines) {
        // The two sources name a line differently: the recorded adjustment goes by the lineInfo
        // name behind a prefix, the draft by the key of the table above.
        const std::string saved = "preparation.white.adjustment." + std::string(lineInfo(line).name);
        // One source is enough. A preview counts every line as given, so its list is empty even
        // while the inventory is not ready.
        const bool given = core::intAt(projection.recordedFiscal(), saved) || core::intAt(business, key) ||
                           (stock && noStock) || projection.preview();
        if (!given) missing.emplace_back(key);
    }
    return missing;
}

} // namespace

// The facts borrow the entries, summary, issues and vehicle operations by address, so the
// projection must outlive them.
ReviewFacts reviewFactsOf(const EtaxLedgerProjection& projection) {
    ReviewFacts facts;
    facts.year = projection.year();
    facts.entries = &projection.entries().all();
    facts.summary = &projection.summary();
    facts.ownIssues = &projection.ownIssues();
    facts.engineIssues = &projection.engineIssues();
    facts.unbookedVehicleOperations = &projection.unbookedVehicleOperations();
    facts.salaryOnly = projection.salaryOnly();
    facts.accountingReady = projection.accountingReady();
    facts.wagesReady = projection.wagesReady();
    return facts;
}

// The facts are a temporary that lasts for the call, and the overload taking ReviewFacts applies
// the rules.
ReviewReasons reviewReasons(const EtaxLedgerProjection& projection, bool urgentOnly) {
    return reviewReasons(reviewFactsOf(projection), urgentOnly);
}

std::vector<std::string> historyReviewIds(const EtaxLedgerProjection& projection) {
    return historyReviewIds(reviewFactsOf(projection));
}

std::vector<std::string> urgentReviewIds(const EtaxLedgerProjection& projection) {
    return urgentReviewIds(reviewFactsOf(projection));
}

PendingFacts pendingFactsOf(const EtaxLedgerProjection& projection, bool personalReady, bool ready) {
    PendingFacts facts;
    // An absent input or result becomes a null pointer; otherwise the pointer leads into the
    // projection's own value.
    facts.input = projection.input() ? &*projection.input() : nullptr;
    facts.result = projection.result() ? &*projection.result() : nullptr;
    facts.ownIssues = &projection.ownIssues();
    facts.engineIssues = &projection.engineIssues();
    facts.summary = &projection.summary();
    facts.assetReport = &projection.assetReport();
    facts.hasCompany = projection.company().has_value();
    facts.salaryOnly = projection.salaryOnly();
    facts.accountingReady = projection.accountingReady();
    facts.assetsReady = projection.assetsReady();
    facts.inventoryReady = projection.inventoryReady();
    // Unlike the pointers above, this list is built here and belongs to the facts.
    facts.missingInventory = missingInventoryOf(projection);
    facts.wagesReady = projection.wagesReady();
    facts.wagesRecorded = projection.wagesRecorded();
    facts.personalReady = personalReady;
    facts.ready = ready;
    return facts;
}

} // namespace app
