#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "app/i18n/app_language.h"
#include "app/home/ui/accounting_app.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "support/data_root.h"
#include "support/qt_app.h"

namespace fs = std::filesystem;

namespace {

// A LOCALAPPDATA of its own for each test.
class DataRoot : public TempDataRoot {
public:
    DataRoot() : TempDataRoot("home-ui") {}
};

bool waitOpened(app::AccountingHome& home) {
    return QTest::qWaitFor([&] { return !home.loading(); }, 10000);
}

} // namespace

TEST(AccountingHome, ABrokenRecordShowsTheCodeAndOffersARetry) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    std::ofstream(root.folder() / ("lancamento-" + core::newRandomId() + ".json")) << "{\"description\":";
    app::AccountingHome home;
    home.show();
    ASSERT_TRUE(waitOpened(home));
    EXPECT_FALSE(home.ledger());
    EXPECT_EQ(home.lastNotice(), "Não foi possível abrir os dados deste aparelho. (INIT-records-FormatException)");
    auto* retry = home.findChild<QPushButton*>("home-retry");
    ASSERT_NE(retry, nullptr);
    EXPECT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), "Tentar abrir os dados novamente");

    // Mend the folder and retry: the data opens.
    for (const auto& file : fs::directory_iterator(root.folder())) fs::remove(file.path());
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_TRUE(home.loading());
    ASSERT_TRUE(waitOpened(home));
    EXPECT_TRUE(home.ledger());
    EXPECT_FALSE(retry->isVisible());
}

TEST(AccountingHome, OnlyTheLatestRefreshApplies) {
    qtApp();
    DataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(waitOpened(home));
    ASSERT_TRUE(home.ledger());
    home.refreshAccounting();
    const auto first = home.refreshGeneration();
    home.refreshAccounting();
    const auto second = home.refreshGeneration();
    app::HomeBooks older;
    older.contacts.push_back({"Antigo", true, std::nullopt});
    app::HomeBooks newer;
    newer.contacts.push_back({"Novo", true, std::nullopt});
    EXPECT_TRUE(home.applyRefresh(second, newer));
    EXPECT_FALSE(home.applyRefresh(first, older)); // the older read arrives last
    EXPECT_EQ(home.books().contacts.front().name, "Novo");
}

TEST(AccountingHome, OneActionAtATimeAndRefusalsShowTheirMessage) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(waitOpened(home));
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    EXPECT_TRUE(home.run([&](app::Ledger&) {
        ++ran;
        while (!release) std::this_thread::yield();
        throw core::FormatException("Lançamento excluído.");
    }, "Falhou."));
    EXPECT_TRUE(home.busy());
    EXPECT_FALSE(home.run([&](app::Ledger&) { ++ran; }, "Falhou."));
    release = true;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 5000));
    EXPECT_EQ(ran.load(), 1);
    EXPECT_EQ(home.lastNotice(), QString::fromStdString(app::tr("Lançamento excluído.")));

    EXPECT_TRUE(home.run([](app::Ledger&) { throw std::runtime_error("disk"); }, "Não foi possível concluir."));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 5000));
    EXPECT_EQ(home.lastNotice(), "Não foi possível concluir.");
}

// The buttons come back only once the books the action changed are shown:
// an action started earlier would work on rows about to change.
TEST(AccountingHome, BusyLastsUntilTheChangedBooksAreShown) {
    qtApp();
    app::AppLanguage::select("pt");
    DataRoot root;
    app::AccountingHome home;
    ASSERT_TRUE(waitOpened(home));
    std::vector<std::size_t> contactsWhenFree;
    QObject::connect(&home, &app::AccountingHome::busyChanged, [&](bool busy) {
        if (!busy) contactsWhenFree.push_back(home.books().contacts.size());
    });
    bool succeeded = false;
    ASSERT_TRUE(home.run([](app::Ledger& ledger) { ledger.addContact({"Oficina Sul", true, std::nullopt}); },
                         "Falhou.", [&] {
                             succeeded = true;
                             EXPECT_TRUE(home.busy());
                         }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !home.busy(); }, 5000));
    EXPECT_TRUE(succeeded);
    EXPECT_EQ(contactsWhenFree, (std::vector<std::size_t>{1})) << "busy ended on the books read before the change";
}
