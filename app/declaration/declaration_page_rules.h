#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/json.h"

namespace app {

class EtaxLedgerProjection;

// What the declaration page shows of a projection and a draft, without the
// screen: the year's figures, the title line, the cards and the checks.

enum class MetricColor { green, white, amber };

struct PageMetric {
    std::string label;
    // A whole number of yen, or none ("—").
    std::optional<std::int64_t> amount;
    MetricColor color = MetricColor::white;
};

// The year's figures, in the page's order (six or seven of them).
std::vector<PageMetric> declarationMetrics(const EtaxLedgerProjection& projection);
// The colour an amount is drawn in: red below 0, dimmed at 0, else its own.
enum class AmountTone { negative, zero, own };
AmountTone amountTone(const std::optional<std::int64_t>& amount);

// The engine input of the projection is a salary declaration.
bool salaryDeclaration(const EtaxLedgerProjection& projection);
// "2026 · 令和8年 · 青色申告" (the era in Japanese only when Japanese is selected).
std::string yearLine(const EtaxLedgerProjection& projection);
// Whether the regime card shows.
bool showRegime(const core::Json& draft, const EtaxLedgerProjection& projection);
// The regime card's two lines.
std::pair<std::string, std::string> regimeTexts(const core::Json& draft);

// The declarant card's lines: the trimmed name (or the blank notice) and
// the trimmed address (empty: not shown).
std::string declarantName(const core::Json& draft);
std::string declarantAddress(const core::Json& draft);
// The draft is a salary declaration (the withholding-statement row shows).
bool draftIsSalary(const core::Json& draft);
// The withholding statements of the draft.
std::size_t salaryStatements(const core::Json& draft);

struct PageCheck {
    std::string key; // "books", "assets", "taxpayer", "deductions"
    std::string label;
    bool done = false;
};
// The automatic checks of the information card.
std::vector<PageCheck> automaticChecks(const EtaxLedgerProjection& projection);

// The text of the history dialog for the state the backend gave. The
// confirmation records travel with the draft to the other devices, whose
// backend never saw the operation ("not_prepared"): that is said plainly.
std::string historyText(const std::string& state);

// What the card of a return section holds, for every section the page lists
// as a card: the count of its records and, with amounts, their total, or
// "Não informado" while it holds nothing; none when the card keeps its usual
// text until something is entered (pensions, carried losses, the
// self-medication receipts, whose texts say what to enter).
std::optional<std::string> sectionCardSummary(const core::Json& extensions2026, std::string_view section);

// Whether the data shown were confirmed on a device: the draft records the
// stamp of what was confirmed, so any later change of the books or the
// draft leaves the confirmation behind.
enum class Confirmation { none, confirmed, changedSince };
Confirmation confirmationOf(const core::Json& draft, const std::string& currentStamp);
// The page's line for it (empty for none).
std::string confirmationText(Confirmation confirmation);

} // namespace app
