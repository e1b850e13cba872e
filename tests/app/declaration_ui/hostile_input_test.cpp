// The declaration's questionnaire, row editors, counterparty lists and
// password question, each field given the values a user may type or paste:
// nothing throws out of a handler, and each dialog either takes what it can
// read or stays open saying why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QWidget>

#include "app/declaration/ui/declaration_editor_host.h"
#include "app/declaration/ui/fiscal_password_dialog.h"
#include "app/declaration/ui/fiscal_row_dialog.h"
#include "app/declaration/ui/portable_backup_view.h"
#include "app/declaration/ui/questionnaire_dialog.h"
#include "app/i18n/app_language.h"
#include "app/sections/ui/etax_counterparties_dialog.h"
#include "app/shell/record_ids.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace app {
namespace {

using core::Json;

TEST(HostileInput, TheQuestionnaireAndEveryRowEditorTakeOrRefuseEveryValue) {
    qtApp();
    AppLanguage::select("pt");
    auto parent = std::make_unique<QWidget>();
    std::int64_t now = 1'780'000'000'000'000;
    RecordIdClock ids{[&now] { return ++now; }};
    Json draft = Json::object();
    DeclarationEditorHost host;
    host.parent = parent.get();
    host.draft = [&draft] { return draft; };
    host.save = [&draft](Json copy, std::function<void(bool)> after) {
        draft = std::move(copy);
        if (after) after(true);
    };
    host.message = [](const std::string&, const std::string&) {};
    host.editDeduction = [](const std::string&, std::optional<std::size_t>, const std::vector<std::string>&) {};

    HostileLog log;
    // A dialog left open keeps what was typed and says why.
    const HostileChecks kept{true, false, {}};
    hostilePass("questionnaire", [&] { questionnaire(host); }, log, kept);
    for (const char* kind : {"social", "life", "earthquake", "family", "medical", "salary", "counterparty", "rent"}) {
        hostilePass(std::string("row ") + kind, [&] { fiscalRow(parent.get(), kind, nullptr, {}, {}, ids); }, log, kept);
    }
    // The list's rows are added through the row editor, as on the page.
    const CounterpartyRowEditor editRow = [&ids](QWidget* at, const CounterpartyRowRequest& request) {
        FiscalRowOptions options;
        if (request.addresses) options.addresses = *request.addresses;
        options.nameGroup = request.nameGroup;
        return fiscalRow(at, "counterparty", request.row, request.marks, options, ids);
    };
    for (const char* key : {"revenue_rows", "purchase_rows"}) {
        hostilePass(key, [&] {
            editCounterparties(parent.get(), {}, {}, false, CounterpartyHistory{}, key, "customer-book", editRow);
        }, log);
    }
    hostilePass("password", [&] { fiscalPasswordDialog(parent.get(), QStringLiteral("Senha"), {true, true}); }, log);
    hostilePass("password once", [&] { fiscalPasswordDialog(parent.get(), QStringLiteral("Senha")); }, log);
    log.print();
    EXPECT_EQ(log.fields.size(), 13u);
    EXPECT_EQ(log.failedEvents, 0);
}

// The portable fiscal backup's questions, met from the keyboard: a password
// it cannot take keeps the question open with what was typed and says why;
// the restore question over any draft text keeps the draft on Escape.
TEST(HostileInput, ThePortableBackupsQuestionsTakeOrRefuseEveryValueAndKeepWhatWasTyped) {
    qtApp();
    AppLanguage::select("pt");
    auto parent = std::make_unique<QWidget>();
    const HostileChecks protect{true, true, [](QDialog& dialog) {
                                    if (auto* use = dialog.findChild<QCheckBox*>("fiscal-password-use")) use->setChecked(true);
                                }};
    std::vector<std::string> taken;
    int restores = 0;
    const TranslationTables tables;
    const auto pass = [&](const char* language) {
        AppLanguage::select(language);
        HostileLog log;
        hostilePass("fiscal backup export", [&] {
            if (const auto password = backupPassword(parent.get(), true)) taken.push_back(*password);
        }, log, protect);
        hostilePass("fiscal backup restore", [&] {
            if (const auto password = backupPassword(parent.get(), false)) taken.push_back(*password);
        }, log, protect);
        // Each round shows the next hostile value as the draft's text.
        std::size_t round = 0;
        hostilePass("fiscal restore question", [&] {
            const QString& text = hostileValues().at(round++ % hostileValues().size());
            restores += confirmDraftRestore(parent.get(), text.toStdString());
        }, log, {true, true, {}});
        return log;
    };
    const HostileLog log = pass("pt");
    const HostileLog japanese = pass("ja");
    AppLanguage::select("pt");
    expectTranslated(log, japanese);
    EXPECT_EQ(log.dialogs, static_cast<int>(3 * hostileValues().size())) << "every question was met";
    log.print();
    EXPECT_EQ(log.fields.at("fiscal backup export"), (std::set<std::string>{"fiscal-password", "fiscal-password-repeat"}));
    EXPECT_EQ(log.fields.at("fiscal backup restore"), (std::set<std::string>{"fiscal-password"}));
    for (const std::string& password : taken) EXPECT_FALSE(password.empty());
    EXPECT_EQ(restores, 0) << "Escape restores nothing";
    EXPECT_EQ(log.failedEvents + japanese.failedEvents, 0);
}

} // namespace
} // namespace app
