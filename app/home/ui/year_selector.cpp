/*
 * Refills the combo box from the years in the books, keeping each year as item data, so the
 * selection is found by number and not by its translated label.
 */
#include "app/home/ui/year_selector.h"

#include <QComboBox>
#include <QString>

#include "app/home/history_rules.h"
#include "app/i18n/app_language.h"
#include "core/civil_time.h"

namespace app {

void yearSelector(QComboBox& box, const HomeBooks& books, int selected, bool history) {
    box.clear();
    for (int value : historyYears(books, core::DateTime::nowLocal())) {
        if (value == 0 && !history) continue;
        box.addItem(value == 0 ? QString::fromStdString(tr("Todos os anos")) : QString::number(value), value);
    }
    // findData gives -1 for a year not listed, and the first item is then chosen.
    const int index = box.findData(selected);
    box.setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace app
