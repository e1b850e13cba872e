/*
 * Tests the dialog that assesses how a business asset left the business: by sale, exchange,
 * withdrawal or scrapping. The small helpers at the top set widgets by name and let pending events
 * run, because the form changes with the kind chosen and with the boxes ticked. The fixture
 * provides one machine's row for 2026 and two book entries, one income and one expense. Each test
 * registers a handler and then calls editFiscalDisposal, which returns the answer after a
 * successful save and nothing after a cancel. The tests cover refusal of incomplete assessments,
 * stored receipts without ids, and what survives a change of kind or of link.
 */
#include "app/sections/ui/etax_disposal_dialog.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QWidget>

#include "app/assets/asset_report.h"
#include "app/i18n/app_language.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

using core::Json;

// A machine of ¥1,000,000 in use since 2022, taken out of the business on
// 2026-08-31, with no sale value in the books.
FixedAsset machine() {
    return FixedAsset::fromJson({{"id", "bem-" + std::string(32, '1') + ".json"}, {"name", "Torno"}, {"kind", "machine"},
                                 {"cost", 1000000}, {"purchaseDate", "2022-04-01"}, {"useDate", "2022-04-01"},
                                 {"life", 10}, {"method", "linear"}, {"confirmed", true},
                                 {"disposalDate", "2026-08-31"}});
}

// Makes a ledger entry dated on the day of the machine's disposal. The income flag also picks the
// description, so the two sides can be told apart.
Entry bookEntry(std::string id, std::int64_t amount, bool income) {
    Entry entry;
    entry.id = std::move(id);
    entry.amount = amount;
    entry.isIncome = income;
    entry.description = income ? "Venda do torno" : "Baixa do torno";
    entry.date = core::DateTime::utc(2026, 8, 31);
    return entry;
}

// Takes the widget's full name, unlike tick and type, and selects by the stored data, not by the
// visible text, so it works in whichever language is shown.
void choose(QDialog& dialog, const char* name, const char* value) {
    auto* box = child<QComboBox>(dialog, name);
    if (!box) return;
    const int index = box->findData(QString(value));
    box->setCurrentIndex(index);
    // Qt sends activated only when a user picks an item, not for setCurrentIndex, so it is sent by
    // hand for code that listens to that signal.
    emit box->activated(index);
    drainEvents();
}
// Adds the "disposal-" prefix itself. Setting a box to the state it already has sends no signal,
// so ticking twice does nothing more than ticking once.
void tick(QDialog& dialog, const std::string& key, bool on = true) {
    if (auto* box = child<QCheckBox>(dialog, ("disposal-" + key).c_str())) box->setChecked(on);
    drainEvents();
}
// setText sends textChanged but not textEdited, so only code listening to the former learns of the
// new value.
void type(QDialog& dialog, const std::string& key, const char* text) {
    if (auto* field = child<QLineEdit>(dialog, ("disposal-" + key).c_str())) field->setText(text);
}
// Expects the full name of the button. Events are run afterwards, so rows added or removed by the
// click are in place for the next lookup.
void click(QDialog& dialog, const std::string& name) {
    if (auto* button = child<QPushButton>(dialog, name.c_str())) button->click();
    drainEvents();
}

// Fills what the sale and the exchange have in common. Call it after the kind is chosen, because
// the buyer's fields do not exist for every kind.
void fillParties(QDialog& dialog) {
    for (const char* key : {"location", "buyer_name", "buyer_address", "seller_name", "seller_address"}) {
        type(dialog, key, "Tóquio");
    }
    type(dialog, "contract_date", "2026-08-31");
    type(dialog, "receivable", "0");
    tick(dialog, "ledger_reconciled");
    tick(dialog, "transaction_documents_confirmed");
}

class DisposalDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        AppLanguage::select("pt");
        parent = std::make_unique<QWidget>();
    }
    // These members are built before SetUp runs, and so before qtApp() is called there; the parent
    // widget, which needs the application, is therefore created in SetUp.
    AssetInventoryReport report{{machine()}, false, {}, 2026};
    // Refers to a row of the report above, so the report must stay declared before it and must not
    // be replaced while a test uses the row.
    const AssetYear& row = report.rows().front();
    std::vector<Entry> entries{bookEntry("sale-entry", 300000, true), bookEntry("loss-entry", 50000, false)};
    std::unique_ptr<QWidget> parent;
};

TEST_F(DisposalDialogTest, EachKindClosesOnlyOnceTheAssessmentIsComplete) {
    // The scrap's book loss must equal the loss assessed.
    entries[1].amount = row.remaining;
    // One way of leaving the business: complete fills in what the first save found missing, and
    // check inspects the answer that the second save returned.
    struct Case {
        const char* kind;
        std::function<void(QDialog&)> complete;
        std::function<void(const Json&)> check;
    } cases[] = {
        {"sale",
         [](QDialog& dialog) {
             // The figures fit together: proceeds of 300000 are covered by one receipt of 300000,
             // with nothing left receivable.
             type(dialog, "proceeds", "300000");
             fillParties(dialog);
             click(dialog, "disposal-receipts-add");
             // A new receipt's id is made by the dialog and is part of the field's name, so the
             // field is found by pattern.
             const auto date = dialog.findChildren<QLineEdit*>(QRegularExpression("^disposal-receipts-.*-date$"));
             // Exactly one row must exist before it is indexed. A failure here leaves only this
             // function, not the whole test.
             ASSERT_EQ(date.size(), 1);
             date[0]->setText("2026-08-31");
             dialog.findChildren<QLineEdit*>(QRegularExpression("^disposal-receipts-.*-amount$"))[0]->setText("300000");
         },
         [](const Json& answer) {
             // Nobody typed any expenses, yet the answer must state them as 0 and not leave the
             // key out.
             EXPECT_EQ(answer["expenses"], 0);
             EXPECT_EQ(answer["proceeds_excluded_from_business"], true);
             EXPECT_EQ(answer["receipts"][0]["amount"], 300000);
             EXPECT_EQ(answer["buyer_name"], "Tóquio");
             // Salvage is asked for in the scrap case, so a sale must not carry the key.
             EXPECT_FALSE(answer.contains("salvage"));
         }},
        {"exchange",
         [](QDialog& dialog) {
             type(dialog, "proceeds", "300000");
             fillParties(dialog);
             // The asset received is worth the full proceeds of 300000, so no cash passes in
             // either direction.
             type(dialog, "received_asset_value", "300000");
             type(dialog, "cash_received", "0");
             type(dialog, "cash_paid", "0");
             tick(dialog, "exchange_values_confirmed");
             // The box's tick and the stored value are opposites: ticked here, the answer is
             // expected to hold false.
             tick(dialog, "special_exchange_relief");
         },
         [](const Json& answer) {
             EXPECT_EQ(answer["special_exchange_relief"], false);
             EXPECT_EQ(answer["received_asset_value"], 300000);
         }},
        {"withdrawal", [](QDialog& dialog) { type(dialog, "proceeds", "0"); },
         [](const Json& answer) {
             // Nothing was received and there is no buyer, so these keys must be absent, not
             // present with blank values.
             EXPECT_FALSE(answer.contains("receipts"));
             EXPECT_FALSE(answer.contains("buyer_name"));
         }},
        {"scrap",
         [](QDialog& dialog) {
             type(dialog, "proceeds", "0");
             type(dialog, "salvage", "0");
             type(dialog, "compensation", "0");
             tick(dialog, "compensation_kind");
             tick(dialog, "loss_documented");
             choose(dialog, "disposal-loss_recorded_in_ledger", "true");
             // Picks the expense entry, whose amount was set to the machine's remaining value at
             // the start of the test.
             choose(dialog, "disposal-source_entry_id", "loss-entry");
         },
         [this](const Json& answer) {
             EXPECT_EQ(answer["source_entry_id"], "loss-entry");
             // The test never types this figure; it has to equal the amount of the entry chosen
             // above.
             EXPECT_EQ(answer["recorded_loss_yen"], row.remaining);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        QString refused;
        onNextDialog([&](QDialog& dialog) {
            // The kind comes first because it decides which fields the form has.
            choose(dialog, "disposal-kind", c.kind);
            tick(dialog, "ordinary_tangible_scope");
            tick(dialog, "all_year_reviewed");
            tick(dialog, "confirmed");
            click(dialog, "disposal-save");
            // Records how the first, incomplete save ended. The word "closed" marks a dialog that
            // accepted too early, and an empty text would mean a refusal without a reason; both
            // fail below.
            refused = dialog.isVisible() ? child<QLabel>(dialog, "disposal-error")->text() : QString("closed");
            c.complete(dialog);
            click(dialog, "disposal-save");
            // If the second save is refused too, the reason is reported and the dialog rejected,
            // so the call can return and the loop can go on.
            if (dialog.isVisible()) {
                ADD_FAILURE() << child<QLabel>(dialog, "disposal-error")->text().toStdString();
                dialog.reject();
            }
        });
        const std::optional<Json> answer = editFiscalDisposal(parent.get(), row, Json::object(), entries);
        EXPECT_FALSE(refused.isEmpty());
        EXPECT_NE(refused, "closed");
        ASSERT_TRUE(answer);
        EXPECT_EQ((*answer)["kind"], c.kind);
        EXPECT_EQ((*answer)["confirmed"], true);
        c.check(*answer);
    }
}

// Two stored receipts without ids must not be mistaken for one another: each shows its own date
// and amount, an edit reaches the right one, and removing the first leaves the second with its
// edit.
TEST_F(DisposalDialogTest, StoredRowsWithoutAnIdShowTheirOwnValuesAndTakeWhatIsTyped) {
    const Json stored{{"kind", "sale"},
                      {"receipts", Json::array({Json{{"date", "2026-08-30"}, {"amount", 200000}},
                                                Json{{"date", "2026-08-31"}, {"amount", 100000}}})}};
    std::vector<std::string> shown;
    onNextDialog([&](QDialog& dialog) {
        const auto dates = dialog.findChildren<QLineEdit*>(QRegularExpression("^disposal-receipts-.*-date$"));
        const auto amounts = dialog.findChildren<QLineEdit*>(QRegularExpression("^disposal-receipts-.*-amount$"));
        ASSERT_EQ(dates.size(), 2);
        ASSERT_EQ(amounts.size(), 2);
        // The values are read before anything is changed, giving date and amount of the first
        // receipt and then those of the second.
        for (int at = 0; at < 2; ++at) {
            shown.push_back(dates[at]->text().toStdString());
            shown.push_back(amounts[at]->text().toStdString());
        }
        EXPECT_NO_THROW(amounts[1]->setText("100001"));
        click(dialog, "disposal-receipts-remove-0");
        // With the first receipt removed, only the second with its edited 100001 is left, and the
        // proceeds are set to the same sum.
        type(dialog, "proceeds", "100001");
        fillParties(dialog);
        tick(dialog, "ordinary_tangible_scope");
        tick(dialog, "all_year_reviewed");
        tick(dialog, "confirmed");
        click(dialog, "disposal-save");
        if (dialog.isVisible()) {
            ADD_FAILURE() << child<QLabel>(dialog, "disposal-error")->text().toStdString();
            dialog.reject();
        }
    });
    const std::optional<Json> answer = editFiscalDisposal(parent.get(), row, stored, entries);
    EXPECT_EQ(shown, (std::vector<std::string>{"2026-08-30", "200000", "2026-08-31", "100000"}));
    ASSERT_TRUE(answer);
    const Json& receipts = (*answer)["receipts"];
    ASSERT_EQ(receipts.size(), 1u);
    EXPECT_EQ(receipts[0]["date"], "2026-08-31");
    EXPECT_EQ(receipts[0]["amount"], 100001);
    // A receipt that came without an id has been given one by the time it is returned.
    EXPECT_TRUE(receipts[0]["id"].is_string());
}

TEST_F(DisposalDialogTest, ReopenedTheConfirmationIsAskedAgainAndLinksStartAtTheFullAmount) {
    const Json stored{{"kind", "sale"}, {"buyer_name", "Sato"}, {"confirmed", true}};
    QString share;
    QString again;
    onNextDialog([&](QDialog& dialog) {
        EXPECT_FALSE(child<QCheckBox>(dialog, "disposal-confirmed")->isChecked());
        EXPECT_EQ(child<QLineEdit>(dialog, "disposal-buyer_name")->text(), "Sato");
        // The machine has one remaining value, taken from the row and not written out, so the test
        // does not depend on the depreciation result.
        EXPECT_EQ(child<QLabel>(dialog, "disposal-figures")->text().toStdString(),
                  "¥" + std::to_string(row.remaining) + " · 100%");
        // Each entry is offered on its own side only.
        EXPECT_EQ(dialog.findChild<QCheckBox*>("disposal-link-income-loss-entry"), nullptr);
        EXPECT_EQ(dialog.findChild<QCheckBox*>("disposal-link-expense-sale-entry"), nullptr);
        EXPECT_NE(dialog.findChild<QCheckBox*>("disposal-link-expense-loss-entry"), nullptr);
        tick(dialog, "link-income-sale-entry");
        // Looked up after the tick, since the field for the amount belongs to a ticked link.
        auto* field = child<QLineEdit>(dialog, "disposal-income_allocations--sale-entry");
        share = field->text();
        field->setText("120000");
        // Unticking drops the 120000 typed for the link. Ticked again, it starts from the entry's
        // full 300000, and the field is looked up afresh because the earlier one may be gone.
        tick(dialog, "link-income-sale-entry", false);
        tick(dialog, "link-income-sale-entry");
        again = child<QLineEdit>(dialog, "disposal-income_allocations--sale-entry")->text();
        // Switching to scrap hides the buyer; back to sale shows it again.
        choose(dialog, "disposal-kind", "scrap");
        // The field itself is gone and not merely hidden, so the name shown after switching back
        // must have been kept apart from the widget.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("disposal-buyer_name"), nullptr);
        choose(dialog, "disposal-kind", "sale");
        EXPECT_EQ(child<QLineEdit>(dialog, "disposal-buyer_name")->text(), "Sato");
        click(dialog, "disposal-cancel");
    });
    // Cancelling returns no answer, even though links and kind were changed in the meantime.
    EXPECT_FALSE(editFiscalDisposal(parent.get(), row, stored, entries));
    EXPECT_EQ(share.toStdString(), "300000");
    EXPECT_EQ(again.toStdString(), "300000");
}

} // namespace
} // namespace app
