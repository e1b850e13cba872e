// The entry editor, each field given the values a user may type or paste:
// nothing throws out of a handler, and the dialog either saves what it can
// read or stays open saying why.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QWidget>

#include "app/books/ui/entry_edit_dialog.h"
#include "app/i18n/app_language.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace {

TEST(HostileInput, TheEntryEditorTakesOrRefusesEveryValue) {
    qtApp();
    app::AppLanguage::select("pt");
    QWidget parent;
    app::Entry entry;
    entry.id = "lancamento-0123456789abcdef0123456789abcdef.json";
    entry.description = "Conta de luz";
    entry.amount = 8000;
    entry.date = core::DateTime::local(2026, 3, 10, 14, 25);
    entry.category = "水道光熱費";
    std::vector<app::Entry> saved;
    HostileLog log;
    for (const bool commercial : {false, true}) {
        hostilePass(commercial ? "entry editor (commercial)" : "entry editor", [&] {
            app::editEntry(
                &parent, {}, {}, commercial, {"Mercado Sato"}, entry, std::nullopt,
                [&saved](const app::Entry& edited, const std::function<void(const std::optional<std::string>&)>& answer) {
                    saved.push_back(edited);
                    answer(std::nullopt);
                },
                {"Tepco"});
        }, log);
    }
    log.print();
    EXPECT_EQ(log.fields.size(), 2u);
    // What was saved is a whole amount the books hold.
    for (const app::Entry& edited : saved) EXPECT_LE(edited.amount, 999'999'999'999) << edited.amount;
    EXPECT_EQ(log.failedEvents, 0);
}

} // namespace
