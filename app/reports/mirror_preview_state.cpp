/*
 * Builds the complete state of a white or blue mirror preview, then guards its page choice and its
 * one running output. The two factories copy texts, fields and stamp boxes out of the mirror, so
 * the preview does not read it again. Page numbers start at 1 throughout, while the pages sit in a
 * vector from index 0. The busy flag set by beginOutput holds until endOutput clears it.
 */
#include "app/reports/mirror_preview_state.h"

#include "app/i18n/app_language.h"

namespace app {

MirrorPreviewState MirrorPreviewState::white(const WhiteTaxMirror& mirror) {
    MirrorPreviewState state;
    state.year_ = mirror.year();
    state.title_ = tr("Espelho · 白色申告");
    state.heading_ = "収支内訳書 · " + std::to_string(mirror.year());
    state.body_ = tr("Use o espelho ao lado do formulário oficial. Campos que dependem de confirmação ou detalhamento "
                     "ficam em branco.");
    state.source_ = whiteMirrorSource() + "\n" + whiteMirrorSourceUrl();
    state.stamp_ = mirrorStamp(mirror.year());
    for (int page = 1; page <= 2; ++page)
        state.pages_.push_back({WhiteTaxMirror::asset(page), mirror.fields(page), WhiteTaxMirror::stampBox(page)});
    return state;
}

MirrorPreviewState MirrorPreviewState::blue(const BlueTaxMirror& mirror) {
    MirrorPreviewState state;
    state.blue_ = true;
    state.year_ = mirror.year();
    state.title_ = tr("Espelho · 青色申告");
    state.heading_ = "青色申告決算書 · " + std::to_string(mirror.year());
    state.body_ = tr("Compare com o formulário oficial. Campos pendentes ficam em branco. Confira os detalhes de "
                     "salários, depreciação, endereços e demais informações antes de transcrever.");
    // The warning stays empty when no balance is required or when it already balances.
    if (mirror.requiresBalance() && !mirror.balanced())
        state.warning_ =
            tr("Balanço pendente de preenchimento ou conferência. Confira os totais de abertura e fechamento.");
    state.source_ = blueMirrorSource() + "\n" + whiteMirrorSourceUrl();
    state.stamp_ = mirrorStamp(mirror.year());
    for (int page = 1; page <= 4; ++page)
        state.pages_.push_back({BlueTaxMirror::asset(page), mirror.fields(page), BlueTaxMirror::stampBox(page)});
    return state;
}

std::vector<std::string> MirrorPreviewState::pageLabels() const {
    std::vector<std::string> labels;
    for (int page = 1; page <= pageCount(); ++page) labels.push_back(tr("Página {0}", {std::to_string(page)}));
    return labels;
}

std::optional<std::uint32_t> MirrorPreviewState::stampColour() const {
    // Empty tells the caller to use its text colour; the white value is opaque ARGB.
    if (blue_) return std::nullopt;
    return 0xFF073963;
}

bool MirrorPreviewState::choosePage(int page) {
    // The white mirror may still turn pages while busy, because pageChoiceEnabled refuses only a
    // blue one.
    if (page < 1 || page > pageCount() || !pageChoiceEnabled()) return false;
    page_ = page;
    return true;
}

bool MirrorPreviewState::beginOutput() {
    // A refused call leaves the flag alone, so only the caller that got true should call
    // endOutput; otherwise it would end another's output.
    if (busy_) return false;
    busy_ = true;
    return true;
}

void MirrorPreviewState::retranslateFrom(const MirrorPreviewState& fresh) {
    // Both are saved first because the assignment overwrites every member, and a fresh state
    // starts at page 1 and not busy.
    const int page = page_;
    const bool busy = busy_;
    *this = fresh;
    // A page the fresh state lacks falls back to 1: page 4 over a two-page state becomes 1.
    page_ = page <= pageCount() ? page : 1;
    busy_ = busy;
}

} // namespace app
