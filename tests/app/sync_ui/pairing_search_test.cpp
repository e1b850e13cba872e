// The pairing screen when the search for a typed PIN cannot start: the
// business name it offers is read on the engine's worker after the call
// has returned, and a read that fails there shows on the screen, saves
// nothing and leaves the screen usable; a read that answers after a newer
// pairing began changes nothing of it.
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include "app/sync/ui/wifi_pairing_page.h"
#include "support/held_store.h"
#include "sync_test_support.h"

namespace {

using namespace sync_test;

const std::string kCannotStart =
    "Não foi possível abrir a vinculação agora. Tente novamente. Seus dados e vínculos foram mantidos.";

QString shownMessage(const QWidget& page) {
    const auto* line = page.findChild<QLabel*>("pairing-message");
    return line ? line->text() : QString();
}

QString shownPin(const QWidget& page) {
    const auto* line = page.findChild<QLabel*>("pairing-pin");
    return line ? line->text() : QString();
}

// Every answer of the store calls queued so far has been handled.
void settle(app::sync::RazEvudo& engine) {
    bool answered = false;
    engine.store().run<bool>(&engine, [](app::Ledger&) { return true; }, [&](app::sync::StoreOutcome<bool>) { answered = true; });
    ASSERT_TRUE(waitFor([&] { return answered; }, 20000));
}

bool noLinkSaved(const fs::path& root) {
    return !fs::exists(root / "vinculos-unificados.json") ||
           core::parseJson(readText(root / "vinculos-unificados.json")) == core::Json::array();
}

class PairingSearch : public RelayTest {};

TEST_F(PairingSearch, ABusinessReadFailingAfterTheCallShowsOnTheScreenAndTheScreenGoesOn) {
    Device device(endpoint, "Loja");
    app::sync::WifiPairingPage page(device.engine, "Loja", "commercial");
    // The screen's own reading of the links, off the UI thread, is done.
    ASSERT_TRUE(waitFor([&] { return !page.isBusy(); }, 20000));
    const std::string business = readText(device.root / "empresa.json");
    // Unreadable from now on: the record lacks its name.
    writeText(device.root / "empresa.json", R"({"usage":"commercial"})");

    page.findPin("123456");
    EXPECT_TRUE(page.errorText().isEmpty()) << "the call itself returned";
    ASSERT_TRUE(waitFor([&] { return shownMessage(page).toStdString() == kCannotStart; }, 20000))
        << shownMessage(page).toStdString();
    EXPECT_NE(device.engine.diagnosticLog().find("Pairing business read failure: TypeError"), std::string::npos)
        << device.engine.diagnosticLog();
    EXPECT_FALSE(device.engine.pairingCode());
    EXPECT_TRUE(device.engine.linkedDevices().empty());
    EXPECT_TRUE(noLinkSaved(device.root));
    for (const char* name : {"pairing-invite", "pairing-scan", "pairing-use-pin"}) {
        const auto* button = page.findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_TRUE(button->isEnabled()) << name;
    }

    // The next action goes ahead as usual.
    writeText(device.root / "empresa.json", business);
    page.findChild<QPushButton*>("pairing-invite")->click();
    ASSERT_TRUE(waitFor([&] { return device.engine.pairingCode().has_value(); }, 20000)) << device.engine.diagnosticLog();
    EXPECT_EQ(shownPin(page).toStdString(), "PIN: " + *device.engine.pairingCode());
    EXPECT_EQ(shownMessage(page).toStdString(), "Aguardando o outro aparelho na mesma rede.");
}

TEST_F(PairingSearch, AFailedReadAnsweringAfterANewerInvitationChangesNothing) {
    Device device(endpoint, "Loja");
    app::sync::WifiPairingPage page(device.engine, "Loja", "commercial");
    // The screen's own reading of the links, off the UI thread, is done.
    ASSERT_TRUE(waitFor([&] { return !page.isBusy(); }, 20000));
    writeText(device.root / "empresa.json", R"({"usage":"commercial"})");

    // Another program holds the folder: a write queued first keeps the
    // worker, and the search's read, waiting.
    auto other = std::make_unique<HeldStore>(device.root);
    device.engine.store().post([](app::Ledger& ledger) { ledger.saveLanguage("pt"); });
    page.findPin("123456");
    EXPECT_EQ(shownMessage(page).toStdString(), "Procurando o aparelho…");

    // The screen is busy with the search; an invitation started meanwhile
    // (as a second screen would) comes first.
    EXPECT_FALSE(page.findChild<QPushButton*>("pairing-invite")->isEnabled());
    device.engine.invitePhone("Loja", "commercial");
    ASSERT_TRUE(waitFor([&] { return device.engine.pairingCode().has_value(); }, 20000)) << device.engine.diagnosticLog();
    const std::string pin = *device.engine.pairingCode();

    other.reset();
    settle(device.engine);
    EXPECT_EQ(device.engine.pairingCode(), pin);
    EXPECT_EQ(shownPin(page).toStdString(), "PIN: " + pin);
    EXPECT_EQ(shownMessage(page).toStdString(), "Aguardando o outro aparelho na mesma rede.");
    EXPECT_EQ(device.engine.diagnosticLog().find("Pairing business read failure"), std::string::npos)
        << device.engine.diagnosticLog();
}

} // namespace
