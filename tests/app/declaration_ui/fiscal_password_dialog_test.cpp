/*
 * Checks the rule that accepts or refuses a fiscal password, the dialog that asks for one, and the
 * flow that switches the extra password on or off. The dialogs are driven from inside: each test
 * registers a handler with onNextDialog, then makes the call that opens the dialog, and the
 * handler types and presses buttons by object name. The protection tests share a vault, a ledger
 * in a temporary directory and a draft sealed on disk, so the current password is checked against
 * a real stored file. That check answers through a callback, which lets one test deliver the
 * answer after the page is gone.
 */
#include <fstream>
#include <functional>
#include <string>

#include <QTimer>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/fiscal_password_rules.h"
#include "app/declaration/ui/fiscal_password_dialog.h"
#include "app/declaration/ui/fiscal_protection.h"
#include "app/declaration/ui/portable_backup_view.h"
#include "app/declaration/etax_access.h"
#include "app/store/fiscal_envelope.h"
#include "app/store/ledger.h"
#include "core/crypto.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace {

namespace fs = std::filesystem;

// setText replaces the whole content, so a second call on the same field corrects the earlier
// entry instead of adding to it.
void typeFiscalPasswordDialog(QDialog& dialog, const char* name, const QString& text) {
    if (auto* field = child<QLineEdit>(dialog, name)) field->setText(text);
}
// click() runs directly connected slots before it returns, so an expectation on the next line
// already sees what the button did.
void press(QDialog& dialog, const char* name) {
    if (auto* button = child<QPushButton>(dialog, name)) button->click();
}

TEST(FiscalPasswordRules, NothingIsTrimmedAndAnyLengthWillDo) {
    // With the first argument false nothing is examined: an empty password and a differing repeat
    // both pass.
    EXPECT_FALSE(app::fiscalPasswordProblem(false, true, "", "x"));
    EXPECT_FALSE(app::fiscalPasswordProblem(true, true, "1", "1"));
    // With the second argument false the repeat is not compared, so "1" against "" passes; the
    // empty password in the next case is still refused.
    EXPECT_FALSE(app::fiscalPasswordProblem(true, false, "1", ""));
    EXPECT_TRUE(app::fiscalPasswordProblem(true, false, "", ""));
    // The trailing space counts: five characters against six are two different passwords.
    EXPECT_TRUE(app::fiscalPasswordProblem(true, true, "senha", "senha "));
}

TEST(FiscalPasswordDialog, AnExportStartsEncryptedAndMayGoPlain) {
    qtApp();
    QWidget page;
    page.show();
    // Switched on at first: Continuar with an empty password is refused, then a repeat that differs.
    onNextDialog([](QDialog& dialog) {
        auto* use = child<QCheckBox>(dialog, "fiscal-password-use");
        EXPECT_TRUE(use && use->isChecked());
        EXPECT_TRUE(child<QLineEdit>(dialog, "fiscal-password-repeat")->isVisibleTo(&dialog));
        EXPECT_EQ(child<QLineEdit>(dialog, "fiscal-password")->echoMode(), QLineEdit::Password);
        // Both fields are empty and therefore equal, so this refusal comes from the missing
        // password, not from a mismatch.
        press(dialog, "fiscal-password-continue");
        EXPECT_TRUE(child<QLabel>(dialog, "fiscal-password-error")->isVisibleTo(&dialog));
        typeFiscalPasswordDialog(dialog, "fiscal-password", "123456");
        typeFiscalPasswordDialog(dialog, "fiscal-password-repeat", "123456 ");
        press(dialog, "fiscal-password-continue");
        EXPECT_TRUE(dialog.isVisible());
        child<QCheckBox>(dialog, "fiscal-password-show")->setChecked(true);
        EXPECT_EQ(child<QLineEdit>(dialog, "fiscal-password")->echoMode(), QLineEdit::Normal);
        // Only the repeat needs correcting: the refused attempt left "123456" in the first field,
        // so the two now match.
        typeFiscalPasswordDialog(dialog, "fiscal-password-repeat", "123456");
        press(dialog, "fiscal-password-continue");
    });
    EXPECT_EQ(app::backupPassword(&page, true), "123456");

    // Switched off by the user: the plain form, no password asked.
    onNextDialog([](QDialog& dialog) {
        child<QCheckBox>(dialog, "fiscal-password-use")->setChecked(false);
        EXPECT_TRUE(child<QLabel>(dialog, "fiscal-password-plain-note")->isVisibleTo(&dialog));
        press(dialog, "fiscal-password-continue");
    });
    // An empty string means going on without a password, and callers must keep it apart from the
    // nullopt that cancelling gives below.
    EXPECT_EQ(app::backupPassword(&page, true), "");

    // A restore asks once, and cancelling answers none.
    onNextDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QCheckBox*>("fiscal-password-use"), nullptr);
        EXPECT_FALSE(child<QLineEdit>(dialog, "fiscal-password-repeat")->isVisibleTo(&dialog));
        press(dialog, "fiscal-password-cancel");
    });
    EXPECT_EQ(app::backupPassword(&page, false), std::nullopt);
}

// Members are built in declaration order, and later ones depend on earlier ones: the application
// precedes the widget, base_ precedes ledger_, and vault_ precedes access_, which drafts_ takes in
// turn. Reordering them would hand out references to objects not yet constructed.
class ProtectionDialogs : public ::testing::Test {
protected:
    // The random id gives each test its own directory, so drafts left by one cannot be read by
    // another.
    ProtectionDialogs() : base_(fs::temp_directory_path() / ("protection-" + core::newRandomId())), ledger_(base_) {
        fs::create_directories(base_);
        page_.show();
    }
    ~ProtectionDialogs() override {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }
    // A draft file sealed with the password (the backend is not needed to
    // ask whether the password is the current one).
    void sealedDraft(const std::string& password) {
        // The temporary stream is closed at the end of this statement, so the draft is complete on
        // disk before a test reads it. The year must match the one given to drafts_.
        std::ofstream(app::fiscalDraftFile(ledger_, 2026))
            << app::FiscalPasswordEnvelope::seal("TDK1:x", password, app::declarationContextId(ledger_, 2026));
    }

    // Configures the protection with the current password checked against
    // the stored draft as the page's worker does, answering once the events
    // already queued are delivered; true when the vault changed.
    bool configure() {
        bool changed = false;
        app::configureFiscalProtection(
            &page_, access_,
            [this](std::string password, std::function<void(bool)> answer) {
                // The password is tried right here, in the capture; only the answer waits for the
                // event loop. With page_ as context, the timer does not fire once that widget is
                // destroyed.
                QTimer::singleShot(0, &page_, [answer, opens = drafts_.currentPasswordOpens(password)] { answer(opens); });
            },
            [&changed] { changed = true; });
        // The answer arrives as an event, so changed is not final until the queue is drained. The
        // callback also holds a reference to this local.
        drainEvents();
        return changed;
    }

    QApplication& app_ = qtApp(); // before any widget
    fs::path base_;
    app::Ledger ledger_;
    app::FiscalVault vault_;
    app::EtaxAccess access_{vault_, app::LocalBackendProgram{}};
    app::DeclarationDrafts drafts_{ledger_, 2026, access_};
    QWidget page_;
};

TEST_F(ProtectionDialogs, ChangingOrRemovingThePasswordAsksForTheCurrentOne) {
    sealedDraft("velha");
    vault_.setExtraPasswordOn(true);
    vault_.hold("velha");
    // Removing it with a wrong current password changes nothing.
    onNextDialog([&](QDialog& choice) {
        // Registered before the press at the end of the outer handler, so that a handler is
        // already waiting when the password question appears. The message about the wrong password
        // is prepared one level deeper for the same reason.
        onNextDialog(
            [&](QDialog& current) {
                onNextDialog([](QDialog& told) { press(told, "fiscal-protection-close"); }, &current);
                typeFiscalPasswordDialog(current, "fiscal-password", "errada");
                press(current, "fiscal-password-continue");
            },
            &choice);
        press(choice, "fiscal-protection-device");
    });
    // The message closes through its only button.
    EXPECT_FALSE(configure());
    // "errada" does not open the draft sealed with "velha", so the answer is false and the vault
    // keeps its extra password.
    EXPECT_TRUE(vault_.extraPasswordOn());

    // With the right one, it goes off.
    onNextDialog([&](QDialog& choice) {
        onNextDialog(
            [](QDialog& current) {
                typeFiscalPasswordDialog(current, "fiscal-password", "velha");
                press(current, "fiscal-password-continue");
            },
            &choice);
        press(choice, "fiscal-protection-device");
    });
    EXPECT_TRUE(configure());
    EXPECT_FALSE(vault_.extraPasswordOn());
}

TEST_F(ProtectionDialogs, ThePageMayCloseWhileTheCurrentPasswordIsCheckedAndNothingChanges) {
    sealedDraft("velha");
    vault_.setExtraPasswordOn(true);
    vault_.hold("velha");
    // A separate heap widget, because this test deletes the page midway and the fixture's page_ is
    // a member that must not be deleted.
    auto* page = new QWidget;
    page->show();
    onNextDialog([&](QDialog& choice) {
        onNextDialog(
            [](QDialog& current) {
                typeFiscalPasswordDialog(current, "fiscal-password", "velha");
                press(current, "fiscal-password-continue");
            },
            &choice);
        press(choice, "fiscal-protection-device");
    });
    std::function<void(bool)> pending;
    bool changed = false;
    // The call returns while the check is still running: nothing waits on it.
    app::configureFiscalProtection(
        page, access_, [&](std::string, std::function<void(bool)> answer) { pending = std::move(answer); },
        [&changed] { changed = true; });
    // Stops the test here if no check was started, since calling an empty std::function would
    // throw.
    ASSERT_TRUE(pending);
    delete page;
    // The answer is true, the one that removes the password in the test above, so only the page's
    // absence can account for nothing changing.
    pending(true);
    drainEvents();
    EXPECT_FALSE(changed);
    EXPECT_TRUE(vault_.extraPasswordOn());
}

TEST_F(ProtectionDialogs, TurningItOnAsksANewPasswordTwice) {
    onNextDialog([&](QDialog& choice) {
        // The vault starts without an extra password, so there is nothing to remove and that
        // choice is not offered.
        EXPECT_EQ(choice.findChild<QPushButton*>("fiscal-protection-device"), nullptr);
        onNextDialog(
            [](QDialog& chosen) {
                typeFiscalPasswordDialog(chosen, "fiscal-password", "x");
                typeFiscalPasswordDialog(chosen, "fiscal-password-repeat", "x");
                press(chosen, "fiscal-password-continue");
            },
            &choice);
        press(choice, "fiscal-protection-password");
    });
    EXPECT_TRUE(configure());
    EXPECT_TRUE(vault_.extraPasswordOn());
    EXPECT_EQ(vault_.password(), "x");

    // Dismissed: nothing changes.
    onNextDialog([](QDialog& choice) { press(choice, "fiscal-protection-cancel"); });
    EXPECT_FALSE(configure());
    // The second round starts with the protection on, and cancelling leaves both the setting and
    // the held password "x" as they were.
    EXPECT_EQ(vault_.password(), "x");
}

} // namespace
