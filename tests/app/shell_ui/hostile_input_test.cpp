// The shared name dialog of customers and suppliers, its field given the
// values a user may type or paste: nothing throws out of a handler, and the
// dialog either takes the name or stays open saying why.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include <QWidget>

#include "app/i18n/app_language.h"
#include "app/shell/ui/contact_name_dialog.h"
#include "core/text.h"
#include "support/hostile_input.h"
#include "support/qt_app.h"

namespace app {
namespace {

TEST(HostileInput, TheContactNameDialogTakesOrRefusesEveryValue) {
    qtApp();
    AppLanguage::select("pt");
    auto parent = std::make_unique<QWidget>();
    // The directory's rule: a name, and none already taken.
    const ContactNameDialog::NameProblem problem = [](const std::string& name) -> std::optional<std::string> {
        if (name.empty()) return std::string("Informe o nome.");
        if (core::toLowerUnicode(name) == "tanaka") return std::string("Já existe um contato com este nome.");
        return std::nullopt;
    };
    HostileLog log;
    hostilePass("contact rename", [&] { ContactNameDialog("Tanaka Shoji", true).exec(parent.get(), problem); }, log);
    hostilePass("new contact", [&] {
        ContactNameDialog::ask(parent.get(), QStringLiteral("Novo fornecedor"), QStringLiteral("Nome do fornecedor"), "",
                               {}, QStringLiteral("Salvar"), problem);
    }, log);
    log.print();
    EXPECT_EQ(log.fields.size(), 2u);
    EXPECT_EQ(log.failedEvents, 0);
}

} // namespace
} // namespace app
