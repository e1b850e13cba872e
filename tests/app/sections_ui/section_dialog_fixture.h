#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <QDialog>
#include <QLineEdit>
#include <QWidget>

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/shell/record_ids.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {

// Types each text into the field of its key, for dialogs whose tests fill
// several fields at once.
inline void fill(QWidget& dialog, const std::vector<std::pair<const char*, const char*>>& texts) {
    for (const auto& [key, text] : texts) {
        if (auto* field = child<QLineEdit>(dialog, key)) {
            field->clear();
            field->insert(text);
        }
    }
}

// What the section dialogs' tests share: the program in Portuguese, a parent
// for the dialogs, a record id clock that stands still, and typing into a
// field of a dialog.
class SectionDialogFixture : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        AppLanguage::select("pt");
        parent = std::make_unique<QWidget>();
    }
    void TearDown() override { AppLanguage::select("pt"); }

    static void fill(QDialog& dialog, const char* key, const char* text) {
        if (auto* field = child<QLineEdit>(dialog, key)) {
            field->clear();
            field->insert(text);
        }
    }

    std::int64_t now = 1'780'000'000'000'000;
    RecordIdClock ids{[this] { return now; }};
    std::unique_ptr<QWidget> parent;
};

} // namespace app
