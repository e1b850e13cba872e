// How a preserved version is described on the preserved-versions screen.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/i18n/app_language.h"
#include "app/sync/sync_history_rules.h"

namespace {

using app::SyncConflict;
using namespace app::sync;

// Selects a language for one scope. The selection is shared by the whole program, so the
// destructor puts the earlier one back even when an assertion leaves the test early; previous is
// read before the constructor's body changes it.
struct LanguageGuard {
    explicit LanguageGuard(const char* code) : previous(app::AppLanguage::selected()) { app::AppLanguage::select(code); }
    ~LanguageGuard() { app::AppLanguage::select(previous); }
    std::string previous;
};

TEST(SyncHistoryRules, TitlesOriginsAndFields) {
    LanguageGuard pt("pt");
    // The three nullopt values are the date, the origin and the platform, so the checks below get
    // the fallback texts.
    const SyncConflict fiscal{"k1", "fiscal-2026.json", R"({"sales":100,"rows":[1,2]})", std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(conflictTitle(fiscal), "Dados fiscais 2026");
    EXPECT_EQ(fieldLines(fiscal), (std::vector<std::string>{"sales: 100", "rows: [1,2]"}));
    EXPECT_EQ(itemCount(fiscal), 2);
    EXPECT_EQ(originText(fiscal), "Origem: não registrada (versão antiga)");
    EXPECT_EQ(platformBadge(fiscal.platform), "Aparelho não identificado");
    EXPECT_EQ(formatConflictDate(fiscal.date), "Data não registrada");

    // The description serves as the title and is not repeated among the fields, and isIncome gets
    // no line either.
    const SyncConflict entry{"k2", "lancamento-" + std::string(32, 'a') + ".json",
                             R"({"description":"Venda","amount":500,"usage":"personal","isIncome":true})",
                             "2026-03-01T15:00:00.000Z", "remote", "Android"};
    EXPECT_EQ(conflictTitle(entry), "Venda");
    EXPECT_EQ(fieldLines(entry), (std::vector<std::string>{"Valor em ienes: 500", "Modo de uso: Doméstico"}));
    EXPECT_EQ(originText(entry), "Origem: Android (Celular) · Outro aparelho");
    // 15:00 UTC plus nine hours is midnight, so the day moves on as well.
    EXPECT_EQ(formatConflictDate(entry.date), "02/03/2026 00:00") << "local time of the test zone (Asia/Tokyo)";
    EXPECT_NE(recoverQuestion(entry).find("Vai prevalecer a versão de: Android (Celular) · Outro aparelho, de 02/03/2026 00:00."),
              std::string::npos);
    // With an empty record the title comes from the file name alone.
    EXPECT_EQ(conflictTitle({"k3", "declaracao-2026.json", "{}", {}, {}, {}}), "Declaração 2026");

    // Destroyed before pt, so it restores "pt" first and pt then restores the language from before
    // the test.
    LanguageGuard ja("ja");
    EXPECT_EQ(formatConflictDate(entry.date), "2026年3月2日 00:00");
    // Three characters of three UTF-8 bytes each make the 9 bytes compared at the end of the line.
    EXPECT_EQ(fieldLines(entry).back().substr(fieldLines(entry).back().size() - 9), "家庭用");
}

} // namespace
