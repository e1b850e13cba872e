#include "app/sections/ui/section_dialog.h"

#include <gtest/gtest.h>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/i18n/app_language.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

// A title longer than the content's width widens the dialog: the scrolled
// content widens with it instead of leaving an empty strip beside its bar.
TEST(SectionDialog, TheContentSpansADialogWidenedByItsTitle) {
    qtApp();
    AppLanguage::select("pt");
    const SectionDialogLook look{{std::string(140, 'M'), std::string(60, 'M')}, 400, {"Concluir", "保存"}, "wide"};
    int scrollRight = 0;
    int saveRight = 0;
    int scrollWidth = 0;
    onNextDialog([&](QDialog& dialog) {
        drainEvents();
        auto* scroll = dialog.findChild<QScrollArea*>();
        auto* save = dialog.findChild<QPushButton*>("wide-save");
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(save, nullptr);
        scrollWidth = scroll->width();
        scrollRight = scroll->mapTo(&dialog, QPoint(scroll->width(), 0)).x();
        saveRight = save->mapTo(&dialog, QPoint(save->width(), 0)).x();
        dialog.reject();
    });
    QWidget parent;
    showSectionDialog(&parent, look, [](SectionDialogParts& parts) { parts.column->addWidget(new QLabel("x")); });
    EXPECT_GT(scrollWidth, 400) << "the title made the dialog wider than the content's own width";
    EXPECT_LE(std::abs(scrollRight - saveRight), 24) << "the content ends where the buttons end";
}

} // namespace
} // namespace app
