#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/reports/fiscal_view.h"
#include "app/reports/preparation_rules.h"
#include "app/reports/report_data.h"
#include "app/store/entry_list.h"
#include "app/store/fixed_asset.h"
#include "app/store/vehicles.h"

namespace app {

// What the Prepare screen shows of its books for one period and language,
// worked out on a worker: the year's fiscal view (its asset report, its
// statement lines, for the blue return without the family salaries, and the
// blue mirror's own share of the entries), the years of the books and the
// registered assets the report cannot close yet, each with its problem.
struct PreparationFigures {
    std::shared_ptr<const FiscalView> view;
    std::vector<int> years;
    // Each registered asset to review: its name and its problem.
    std::vector<std::pair<std::string, std::string>> assetProblems;
};

// What the figures were worked out for: another period, other books or
// another language need them anew.
struct FiguresKey {
    int year = 0;
    TaxRegime regime = TaxRegime::white;
    std::uint64_t sources = 0;
    std::string language;
    bool operator==(const FiguresKey&) const = default;
};

// What the screen held and no longer needs: freed where the caller says (a
// big book is not freed on the UI thread).
struct PreparationReleased {
    std::vector<FixedAsset> assets;
    std::vector<Vehicle> vehicles;
    EntryList entries;
    std::shared_ptr<const PreparationFigures> figures;
    std::shared_ptr<const DeclarationSummary> summary;
};

// What the screen does about the figures' work: keep what runs, drop it
// (the figures are current, or the books are about to be read again), or
// start the job for the wanted key.
enum class FiguresStep { keep, drop, start };

// The figures worked out last, with the key they were worked out for, the
// job on its way, and the summary over them (kept while the typed values it
// was put together with stay the same).
class PreparationFigureCache {
public:
    bool current(const FiguresKey& wanted) const { return figures_ && key_ == wanted; }
    // While the books are being read, the figures' work is dropped.
    FiguresStep plan(const FiguresKey& wanted, bool reading);
    // The figures of key in place; what they replace is handed back to free.
    PreparationReleased arrived(std::shared_ptr<const PreparationFigures> figures, const FiguresKey& key);
    void failed() noexcept { deriving_ = false; }
    // The job of a key is on its way.
    bool deriving() const noexcept { return deriving_; }
    const std::shared_ptr<const PreparationFigures>& figures() const noexcept { return figures_; }
    // The summary over the statement with those typed values, put together
    // again only when either changed.
    std::shared_ptr<const DeclarationSummary> summary(const std::shared_ptr<const StatementEntries>& statement,
                                                      ManualValues manual);
    // The figures and the summary taken out (the books they stand on go).
    PreparationReleased take();

private:
    std::shared_ptr<const PreparationFigures> figures_;
    FiguresKey key_;
    bool deriving_ = false;
    FiguresKey derivingKey_;
    std::shared_ptr<const DeclarationSummary> summary_;
    ManualValues summaryManual_;
};

} // namespace app
