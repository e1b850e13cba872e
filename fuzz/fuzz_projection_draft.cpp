// Feeds the declaration's projection of the books arbitrary draft maps: the
// bytes as the whole draft, or merged into a complete draft so that the
// deeper steps are reached. Small fixed books in memory, with a sale, an
// asset disposal and a blue-return wage entry. The only failures allowed are
// the projection's own: a draft of an unexpected shape (TypeError), an amount
// past 64 bits (YenOverflow) or past the engine's 15 digits.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/declaration/etax_ledger_adapter.h"
#include "app/declaration/etax_profile_input.h"
#include "core/errors.h"
#include "core/json.h"
#include "core/yen.h"
#include "etax_lab/koa110_adapter.h"

namespace {

app::Entry entryOf(int n, std::int64_t amount, bool income, const char* category) {
    app::Entry entry;
    entry.id = "lancamento-" + std::string(31, '0') + std::to_string(n) + ".json";
    entry.description = "Fuzz";
    entry.amount = amount;
    entry.isIncome = income;
    entry.category = category;
    entry.date = core::DateTime::local(2026, 1 + n, 10, 12);
    return entry;
}

const app::DeclarationBooks& books() {
    static const app::DeclarationBooks fixed = [] {
        app::DeclarationBooks books;
        books.business = app::Business{"Fuzz", std::nullopt, app::Usage::commercial};
        books.entries = std::vector<app::Entry>{entryOf(1, 500'000, true, "売上（収入）金額"),
                                                entryOf(2, 200'000, false, "給料賃金"),
                                                entryOf(3, 120'000, true, "賃貸料"),
                                                entryOf(4, 30'000, false, "修繕費")};
        books.assets.push_back(app::FixedAsset::fromJson(
            {{"id", "bem-" + std::string(32, 'a') + ".json"}, {"name", "Torno"}, {"kind", "machine"},
             {"cost", 900'000}, {"purchaseDate", "2021-01-01"}, {"useDate", "2021-01-01"}, {"life", 10},
             {"method", "linear"}, {"confirmed", true}, {"disposalDate", "2026-06-30"},
             {"disposalReason", "venda"}, {"saleValue", 400'000}}));
        return books;
    }();
    return fixed;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    core::Json given;
    try {
        given = core::parseJson(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const core::Error&) {
        return 0;
    }
    core::Json draft = given;
    if (data[0] % 2 == 1) {
        draft = {{"scope_confirmed", true}, {"input", app::newFiscalInput({}, "Fuzz", true)}};
        draft.merge_patch(given);
    }
    try {
        app::EtaxLedgerProjection projection(app::Ledger("/nonexistent/fuzz-root"), 2026, draft, data[0] % 4 >= 2);
        projection.load(books());
        if (projection.input() && !projection.result()) __builtin_trap();
    } catch (const core::TypeError&) {
    } catch (const core::YenOverflow&) {
    } catch (const etax::Koa110Exception&) {
    }
    return 0;
}
