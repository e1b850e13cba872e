/*
 * Starts opening the books, passes the result to the caller's callback, and words the notice about
 * program files that could not be read.
 */
#include "app/home/ui/home_opening.h"

#include <utility>

#include <QLocale>

#include "app/i18n/app_language.h"

namespace app {

void HomeOpening::start(std::function<void(OpeningResult)> arrived) {
    work_.start(
        [] {
            return openData(&Ledger::open,
                            [] { return AppLanguage::languageSubtag(QLocale::system().name().toStdString()); });
        },
        [this, arrived = std::move(arrived)](OpeningResult result) {
            // Set before the callback runs, so code called from there already finds the arrival
            // time.
            arrivedAt_ = std::chrono::steady_clock::now();
            // Moved, not copied: the books are the program's largest data.
            arrived(std::move(result));
        });
}

std::optional<std::string> HomeOpening::unreadableNotice() const {
    // Without a function to ask, the list is empty and there is no notice.
    const std::vector<std::string> unreadable = unreadableFiles_ ? unreadableFiles_() : std::vector<std::string>{};
    if (unreadable.empty()) return std::nullopt;
    std::string files;
    // Two files a and b become "a, b".
    for (const std::string& file : unreadable) files += (files.empty() ? "" : ", ") + file;
    return app::tr("Alguns arquivos do programa não puderam ser lidos e ficaram de fora: {0}. O "
                   "restante funciona normalmente.",
                   {files});
}

} // namespace app
