/*
 * Decides when figures must be worked out again and holds the latest ones with their summary. The
 * caller asks plan, runs the job when told to start, and reports back through arrived or failed.
 */
#include "app/reports/preparation_figure_cache.h"

namespace app {

FiguresStep PreparationFigureCache::plan(const FiguresKey& wanted, bool reading) {
    if (current(wanted) || reading) {
        deriving_ = false;
        return FiguresStep::drop;
    }
    if (deriving_ && derivingKey_ == wanted) return FiguresStep::keep;
    deriving_ = true;
    derivingKey_ = wanted;
    return FiguresStep::start;
}

PreparationReleased PreparationFigureCache::arrived(std::shared_ptr<const PreparationFigures> figures,
                                                    const FiguresKey& key) {
    deriving_ = false;
    PreparationReleased old;
    old.figures = std::exchange(figures_, std::move(figures));
    // The old summary goes out with the old figures, so the next summary call builds a new one.
    old.summary = std::exchange(summary_, nullptr);
    key_ = key;
    return old;
}

std::shared_ptr<const DeclarationSummary>
PreparationFigureCache::summary(const std::shared_ptr<const StatementEntries>& statement, ManualValues manual) {
    if (!summary_ || summary_->entries() != statement || summaryManual_ != manual) {
        // The values are copied into the summary before the move below empties them.
        summary_ = std::make_shared<const DeclarationSummary>(statement, manual);
        summaryManual_ = std::move(manual);
    }
    return summary_;
}

PreparationReleased PreparationFigureCache::take() {
    // key_ may stay, because current also needs figures.
    PreparationReleased taken;
    taken.figures = std::exchange(figures_, nullptr);
    taken.summary = std::exchange(summary_, nullptr);
    return taken;
}

} // namespace app
