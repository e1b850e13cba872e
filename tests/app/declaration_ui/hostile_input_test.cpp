// The declaration's questionnaire, row editors, counterparty lists and
// password question, each field given the values a user may type or paste:
// nothing throws out of a handler, and each dialog either takes what it can
// read or stays open saying why.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QWidget>

#include "app/declaration/ui/declaration_editor_host.h"
#include "app/declaration/ui/fiscal_password_dialog.h"
#include "app/declaration/ui/fiscal_row_dialog.h"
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
    hostilePass("questionnaire", [&] { questionnaire(host); }, log);
    for (const char* kind : {"social", "life", "earthquake", "family", "medical", "salary", "counterparty", "rent"}) {
        hostilePass(std::string("row ") + kind, [&] { fiscalRow(parent.get(), kind, nullptr, {}, {}, ids); }, log);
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

} // namespace
} // namespace app
