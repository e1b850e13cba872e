/*
 * Drives the asset editor the way a user would and checks its state, its messages and what reaches
 * a ledger on disk. A test typically builds the editor from AssetEditorInputs, finds widgets by
 * object name, fills them, calls save() and reads the assets back through the fixture's ledger.
 * Without a runner the save is over when save() returns. With the runner of AssetPaymentLinksTest
 * it has only started, and the test must process events until it ends. A handler for a dialog or
 * calendar is registered before the click that opens it, and the lines after that click already
 * see its results.
 */
#include "app/assets/ui/asset_editor.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "app/i18n/app_language.h"
#include "app/i18n/formats.h"
#include "app/store/ui/page_context.h"
#include "app/shell/ui/date_picker.h"
#include "app/shell/ui/link_text_view.h"
#include "app/store/ledger.h"
#include "core/crypto.h"
#include "support/mnemonic_checks.h"
#include "support/calendar_answers.h"
#include "support/dialogs.h"
#include "support/layout_misfits.h"
#include "support/qt_app.h"
#include "support/typing.h"

namespace app {
namespace {

namespace fs = std::filesystem;

// Gives each test its own ledger directory, plus a counter and a flag that the editor's callbacks
// write. The editors are locals of the test bodies, so they are destroyed before the members that
// their callbacks and ledger pointer refer to.
class AssetEditorTest : public ::testing::Test {
protected:
    // Qt needs its application object before any widget exists, so qtApp() comes first. The
    // language is chosen again for each test because the expected messages are Portuguese, and a
    // test that stops early inside a language loop may leave Japanese selected.
    void SetUp() override {
        qtApp();
        AppLanguage::select("pt");
        fs::create_directories(root);
    }
    void TearDown() override {
        // The error_code overload reports a failed removal instead of throwing, so a directory
        // that cannot be deleted does not turn a passing test into a failing one.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Without an argument the editor starts a new asset; with one it edits that record. The year
    // matters to the tests on percentages, which look up their result under 2026. The struct is
    // returned by value, so a test can change single inputs before it builds the editor.
    AssetEditorInputs inputs(std::optional<FixedAsset> asset = std::nullopt) {
        AssetEditorInputs in;
        in.ledger = &ledger;
        in.year = 2026;
        in.asset = std::move(asset);
        in.offerPaymentRecord = false;
        // Captures the fixture, so each call counts in changes. Tests that save on the runner
        // replace this callback and expect the counter to stay at 0.
        in.onChanged = [this] { ++changes; };
        return in;
    }
    // The random id keeps tests that run at the same time out of each other's directories. Members
    // are initialised in declaration order, so root must stay above ledger, which is built from
    // it.
    fs::path root = fs::temp_directory_path() / ("asset-editor-" + core::newRandomId());
    Ledger ledger{root};
    int changes = 0;
    // Set by the callback each test hands to the editor as its close action. The editor object
    // itself lives on, so its state and error can still be read afterwards.
    bool closed = false;
};

// Sets a field as if the user had typed into it. QLineEdit::setText emits textChanged but not
// textEdited, so the signal is emitted by hand; without it, code that listens for user edits would
// not run.
void type(AssetEditor& editor, const char* name, const QString& text) {
    auto* field = child<QLineEdit>(editor, name);
    field->setText(text);
    emit field->textEdited(text);
}

// Walks a new asset from the method suggested by its cost, through one refused save, to a stored
// record. The same editor is used throughout, so the second save also shows that a refusal leaves
// the form usable.
TEST_F(AssetEditorTest, NewAssetThroughTheForm) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    child<QLineEdit>(editor, "asset-name")->setText("Notebook");
    type(editor, "asset-cost", "90000");
    // A unit cost under ¥100,000 is offered as an immediate expense.
    EXPECT_EQ(editor.state().method, DepreciationMethod::immediate);
    type(editor, "asset-cost", "300000");
    // Raising the cost from 90,000 to 300,000 moves the suggestion back, so the method follows
    // each edit of the cost and is not fixed by the first one.
    EXPECT_EQ(editor.state().method, DepreciationMethod::linear);
    // Field checks: a life of 0 is refused with the range message.
    type(editor, "asset-life", "0");
    editor.save();
    EXPECT_TRUE(editor.error().contains("Informe um valor entre 1 e 100."));
    EXPECT_FALSE(closed);
    type(editor, "asset-life", "4");
    // The same calendar day for purchase and use passes.
    editor.save();
    EXPECT_TRUE(closed) << editor.error().toStdString();
    // Two saves were asked for, but the one refused for a life of 0 must not report a change, so
    // the count is exactly 1.
    EXPECT_EQ(changes, 1);
    const auto stored = ledger.readAssets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].name, "Notebook");
    EXPECT_EQ(stored[0].cost, 300'000);
    // Neither date was picked in this test, so both still hold what the form started with, and the
    // two must agree.
    EXPECT_EQ(stored[0].useDate, stored[0].purchaseDate);
    EXPECT_TRUE(stored[0].confirmed);
}

// Checks what a change of kind does to the method and the life, then the order of the two dates,
// then the used-asset switch. The steps build on each other in one editor, so their order matters.
TEST_F(AssetEditorTest, KindMethodAndDateRules) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    auto* kind = child<QComboBox>(editor, "asset-kind");
    const int land = kind->findData("land");
    kind->setCurrentIndex(land);
    // Setting the index from code does not emit activated, which Qt keeps for choices made by the
    // user. The signal is sent by hand so the editor reacts as it would to a click in the list.
    emit kind->activated(land);
    EXPECT_EQ(editor.state().method, DepreciationMethod::none);
    // isHidden() tells whether the field itself was hidden, whereas isVisible() would also be
    // false because of a closed parent. The life must be hidden for land in its own right.
    EXPECT_TRUE(child<QLineEdit>(editor, "asset-life")->isHidden());
    const int machine = kind->findData("machine");
    kind->setCurrentIndex(machine);
    emit kind->activated(machine);
    EXPECT_EQ(editor.state().method, DepreciationMethod::linear);
    // After the detour through land the life is empty, so a machine has no life until one is
    // typed. That is why the test enters 10 before it saves.
    EXPECT_EQ(child<QLineEdit>(editor, "asset-life")->text(), "");

    // A use date before the purchase is refused.
    pickOnNextCalendar(QDate(2026, 1, 10));
    child<QPushButton>(editor, "asset-purchase-date")->click();
    // Purchase on 10 January and use on 9 January: one day too early is the smallest step that
    // breaks the rule. Each call answers one calendar, so it is made again before the second
    // button is clicked.
    pickOnNextCalendar(QDate(2026, 1, 9));
    child<QPushButton>(editor, "asset-use-date")->click();
    child<QLineEdit>(editor, "asset-name")->setText("Prensa");
    type(editor, "asset-cost", "500000");
    type(editor, "asset-life", "10");
    editor.save();
    // The name, cost and life are all valid by now, so the date order is the one thing left to
    // refuse, and the whole error can be compared, not just a part of it.
    EXPECT_EQ(editor.error().toStdString(), "A data de uso no trabalho deve ser igual ou posterior à compra.");
    EXPECT_FALSE(closed);

    // A used asset switches the simplified life on and asks for the confirmation.
    child<QCheckBox>(editor, "used-asset")->setChecked(true);
    EXPECT_TRUE(editor.state().simplifiedUsed);
    EXPECT_FALSE(child<QCheckBox>(editor, "used-life-confirmation")->isHidden());
}

// Edits a stored asset that has been in use since 2025 and lowers its business share in 2026. The
// record must be replaced under its own id, not added as a second one.
TEST_F(AssetEditorTest, EditingKeepsTheIdAndSavesTheReviewYear) {
    const FixedAsset original = FixedAsset::fromJson(core::Json{
        {"id", "bem-0123456789abcdef0123456789abcdef.json"}, {"name", "Servidor"}, {"kind", "server"},
        {"cost", 500'000}, {"purchaseDate", "2025-04-01"}, {"useDate", "2025-04-01"}, {"life", 5},
        {"method", "linear"}, {"confirmed", true}});
    ledger.saveAsset(original);
    AssetEditor editor(inputs(original), [this] { closed = true; });
    editor.show();
    type(editor, "asset-percent", "60");
    editor.save();
    ASSERT_TRUE(closed) << editor.error().toStdString();
    const auto stored = ledger.readAssets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, original.id);
    // The base share stays at 100 and the typed 60 is stored as a change for 2026, the year given
    // in the inputs. Writing 60 into the base value instead would also alter the share for 2025.
    EXPECT_EQ(stored[0].businessPercent, 100);
    EXPECT_EQ(stored[0].percentChangeOf(2026), 60);
}

} // namespace
} // namespace app

namespace app {
namespace {

// Opens the conversion history twice on one editor. The first visit adds a row and cancels, the
// second enters a withdrawal, so the single event found at the end also proves that nothing from
// the cancelled visit came back.
TEST_F(AssetEditorTest, ConversionHistoryDialog) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    // Cancelling keeps the working list as it was.
    onNextDialog([](QDialog& dialog) {
        child<QPushButton>(dialog, "conversion-add")->click();
        // Gives the event loop a turn after the click, so that what the click set in motion is
        // done before the dialog is used again.
        QCoreApplication::processEvents();
        dialog.reject();
    });
    child<QPushButton>(editor, "asset-conversions")->click();
    EXPECT_TRUE(editor.state().usageEvents.empty());

    // A withdrawal without a reason is refused; with one it is kept.
    onNextDialog([](QDialog& dialog) {
        child<QPushButton>(dialog, "conversion-add")->click();
        QCoreApplication::processEvents();
        auto* date = child<QLineEdit>(dialog, "conversion-date");
        date->setText("2026-09-01");
        // The text is set from code, so textEdited has to be emitted for the dialog to take it as
        // an edit, just as in type().
        emit date->textEdited(date->text());
        child<QPushButton>(dialog, "conversion-save")->click();
        QCoreApplication::processEvents();
        // The date is filled in but the reason is not. The error label is looked up while the
        // dialog is still open, and the same dialog is then completed and saved again.
        EXPECT_TRUE(dialog.findChild<QLabel*>("conversion-error"));
        auto* reason = child<QLineEdit>(dialog, "conversion-reason");
        reason->setText("uso particular");
        emit reason->textEdited(reason->text());
        child<QPushButton>(dialog, "conversion-save")->click();
    });
    child<QPushButton>(editor, "asset-conversions")->click();
    ASSERT_EQ(editor.state().usageEvents.size(), 1u);
    // The test chooses no usage, so "private" is what a newly added row carries when it is saved.
    EXPECT_EQ(editor.state().usageEvents[0]["usage"], "private");
    EXPECT_EQ(editor.state().usageEvents[0]["date"], "2026-09-01");
}

// Checks that the date field of a conversion completes digits arriving from an input method. Here
// 20260901 in full-width digits must become 2026-09-01, both in the field and in the stored event.
TEST_F(AssetEditorTest, TheConversionDateTakesTheProgramsDateInput) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    QString shown;
    onNextDialog([&](QDialog& dialog) {
        child<QPushButton>(dialog, "conversion-add")->click();
        QCoreApplication::processEvents();
        auto* date = child<QLineEdit>(dialog, "conversion-date");
        // Digits of an input method, full-width: the hyphens come in.
        commitThroughInputMethod(date, QString::fromUtf8("２０２６０９０１"));
        // Copied out while the dialog is open and compared after the click returns, since the
        // dialog's field need not outlive the dialog.
        shown = date->text();
        auto* reason = child<QLineEdit>(dialog, "conversion-reason");
        reason->setText("uso particular");
        emit reason->textEdited(reason->text());
        child<QPushButton>(dialog, "conversion-save")->click();
    });
    child<QPushButton>(editor, "asset-conversions")->click();
    EXPECT_EQ(shown, "2026-09-01");
    ASSERT_EQ(editor.state().usageEvents.size(), 1u);
    EXPECT_EQ(editor.state().usageEvents[0]["date"], "2026-09-01");
}

} // namespace
} // namespace app

namespace app {
namespace {

// A payment of ¥300,000 of which another asset already takes ¥200,000.
class AssetPaymentLinksTest : public AssetEditorTest {
protected:
    // The base SetUp is called by name because this override replaces it, and it creates the
    // directory that the ledger writes into. The payment is added before the other asset because
    // that asset refers to it by the id addEntry returns.
    void SetUp() override {
        AssetEditorTest::SetUp();
        Entry paid;
        paid.description = "Nota da loja";
        paid.amount = 300'000;
        paid.isIncome = false;
        paid.date = core::DateTime::local(2026, 2, 3);
        paid.category = "消耗品費";
        payment = ledger.addEntry(paid);
        FixedAsset other = FixedAsset::fromJson(core::Json{
            {"id", "bem-00000000000000000000000000000009.json"}, {"name", "Mesa"}, {"kind", "computer"},
            {"cost", 200'000}, {"purchaseDate", "2026-02-03"}, {"useDate", "2026-02-03"}, {"life", 4},
            {"method", "linear"}, {"confirmed", true}, {"purchaseEntryIds", {payment.id}}});
        ledger.saveAsset(other);
        // Read back from the ledger, not copied from the local object, so the editor receives the
        // asset as it was stored.
        others = ledger.readAssets();
    }
    // Turns the basic inputs into those of a save on the runner. onChanged is emptied and onSaved
    // keeps the stored record, so a test can tell which of the two paths reported the save.
    AssetEditorInputs onRunner() {
        AssetEditorInputs in = inputs();
        in.assets = others;
        in.entries = {payment};
        in.runner = &runner;
        in.onChanged = {};
        in.onSaved = [this](const FixedAsset& stored) { saved = stored; };
        return in;
    }
    // The runner is handed this second Ledger object, while the tests check results through
    // ledger. It is initialised from ledger, so it has to be declared below it.
    std::optional<Ledger> open{ledger};
    int refreshes = 0;
    // The refresh callback counts the call and then runs shown at once, as a screen would after
    // displaying the new books. The runner is built from open and its callback uses refreshes, so
    // both are declared above it.
    BackgroundRunner runner{open, [this](std::function<void()> shown) {
                                ++refreshes;
                                shown();
                            },
                            {}};
    Entry payment;
    std::vector<FixedAsset> others;
    std::optional<FixedAsset> saved;
};

// Covers the whole way of a payment link: the free balance offered, shares refused and accepted,
// the chip in the form and the allocation stored by the runner.
TEST_F(AssetPaymentLinksTest, LinksWithinTheFreeBalanceAndSavesOnTheRunner) {
    AssetEditor editor(onRunner(), [this] { closed = true; });
    editor.show();
    child<QLineEdit>(editor, "asset-name")->setText("Cadeira");
    type(editor, "asset-cost", "500000");
    // The widgets of a payment row are named after the entry id. Both names are built outside the
    // handler and captured by reference, which holds because the dialog runs within the click
    // below.
    const std::string tick = "payment-link-" + payment.id;
    const std::string share = "payment-share-" + payment.id;
    onNextDialog([&](QDialog& dialog) {
        // Only what the other asset leaves is free, and a ticked payment
        // starts with it (the cost is larger).
        QStringList texts;
        for (QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
        // The free amount is 300,000 paid less 200,000 taken by the other asset, so 100,000.
        // QStringList::contains compares whole strings, so a label with any extra text would not
        // match.
        EXPECT_TRUE(texts.contains(QString::fromStdString(reportDate(payment.date) + " · " + yen(300'000) +
                                                          " · Disponível: " + yen(100'000))));
        child<QCheckBox>(dialog, tick.c_str())->setChecked(true);
        auto* amount = child<QLineEdit>(dialog, share.c_str());
        // The starting share is the smaller of the free balance and the cost: 100,000 is free and
        // the asset costs 500,000, so the balance sets it.
        EXPECT_EQ(amount->text(), "100000");
        // Above the free balance, and zero, are refused; the dialog stays.
        for (const char* refused : {"100001", "0"}) {
            amount->setText(refused);
            child<QPushButton>(dialog, "payment-links-confirm")->click();
            EXPECT_FALSE(child<QLabel>(dialog, "payment-links-notice")->isHidden()) << refused;
            EXPECT_TRUE(dialog.isVisible()) << refused;
        }
        // A typed share stays when the row is unticked and ticked again.
        amount->setText("60000");
        child<QCheckBox>(dialog, tick.c_str())->setChecked(false);
        child<QCheckBox>(dialog, tick.c_str())->setChecked(true);
        EXPECT_EQ(amount->text(), "60000");
        child<QPushButton>(dialog, "payment-links-confirm")->click();
    });
    child<QPushButton>(editor, "asset-link-payments")->click();
    // The confirmed link must appear in the state and as one chip in the form. The form must also
    // not be set to record a payment of its own, as the purchase is now tied to an existing one.
    EXPECT_EQ(editor.state().links, std::vector<std::string>{payment.id});
    EXPECT_FALSE(editor.state().recordPayment);
    ASSERT_EQ(editor.findChildren<QWidget*>("asset-link-chip").size(), 1);

    // The save runs on the runner; the editor closes once the books read
    // again are shown, with the record as the store wrote it.
    editor.save();
    // save() returns while the work is still under way, so the editor is saving but not yet
    // closed. The closing needs events processed on this thread, which happens in the loop below.
    EXPECT_TRUE(editor.saving());
    EXPECT_FALSE(closed);
    while (!closed && editor.saving()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // The loop above also ends when saving stops without closing, so a refused save arrives here
    // and fails with the editor's own message instead of waiting for a close that will not come.
    ASSERT_TRUE(closed) << editor.error().toStdString();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(changes, 0);
    ASSERT_TRUE(saved);
    // The allocation keeps the 60,000 confirmed in the dialog, not the 100,000 first offered and
    // not the cost of 500,000. A payment may cover part of an asset.
    EXPECT_EQ(saved->purchaseAllocations, (std::vector<std::pair<std::string, std::int64_t>>{{payment.id, 60'000}}));
}

// A refusal that comes from the store, after the form's own checks have passed, must travel back
// from the runner into the editor without closing it or refreshing the books.
TEST_F(AssetPaymentLinksTest, AStoreRefusalKeepsTheEditorOpen) {
    AssetEditor editor(onRunner(), [this] { closed = true; });
    editor.show();
    child<QLineEdit>(editor, "asset-name")->setText("Cadeira");
    type(editor, "asset-cost", "500000");
    // A link the store no longer finds is refused with its message.
    editor.state().links = {"lancamento-0000000000000000000000000000ffff.json"};
    editor.save();
    while (editor.saving()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(closed);
    EXPECT_EQ(editor.error().toStdString(), "Um pagamento vinculado não está mais disponível.");
    EXPECT_EQ(refreshes, 0);
    // The one asset is the one SetUp stored, so the refused save has written nothing.
    EXPECT_EQ(ledger.readAssets().size(), 1u);
}

// A save asked while another action holds the runner says so under the
// form, keeps what was typed, and saves when asked again once it is free.
TEST_F(AssetPaymentLinksTest, ASaveWhileAnotherActionRunsSaysSoAndSavesWhenAskedAgain) {
    AssetEditor editor(onRunner(), [this] { closed = true; });
    editor.show();
    child<QLineEdit>(editor, "asset-name")->setText("Cadeira");
    type(editor, "asset-cost", "500000");
    // Takes the runner by starting a task that stays open until end() is called. The returned
    // pointer must be set, or the runner was never busy and the test would prove nothing.
    std::shared_ptr<RunnerTask> other = runner.start(nullptr, "another action");
    ASSERT_TRUE(other);
    editor.save();
    // The save was turned away before it began, so the editor is not in its saving state and no
    // events need processing before the message can be read.
    EXPECT_FALSE(editor.saving());
    EXPECT_FALSE(closed);
    auto* error = child<QLabel>(editor, "asset-editor-error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text().toStdString(), "Outra operação ainda está em andamento. Nada foi salvo e o que você "
                                           "digitou continua aqui: tente de novo em instantes.");
    EXPECT_EQ(child<QLineEdit>(editor, "asset-name")->text(), "Cadeira");
    EXPECT_EQ(child<QLineEdit>(editor, "asset-cost")->text(), "500000");
    EXPECT_EQ(ledger.readAssets().size(), 1u);

    // Ending the task frees the runner. Only then is the same form saved again, with nothing typed
    // in between, so the stored asset comes from the values kept after the first attempt.
    other->end();
    other.reset();
    editor.save();
    while (!closed && editor.saving()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(closed) << editor.error().toStdString();
    // One asset from SetUp and one from the second save. A count of 3 would mean that the first
    // request had been queued and carried out after all.
    EXPECT_EQ(ledger.readAssets().size(), 2u);
}

} // namespace
} // namespace app

namespace app {
namespace {

// A computer (statutory life 4) bought used at 24 months of age.
class UsedAssetEditorTest : public AssetEditorTest {
protected:
    // Leaves the form one step short of saving: the confirmation of the used life is not ticked,
    // so each test decides about it. The kind and the life are left as a new asset starts with
    // them.
    void fillUsedComputer(AssetEditor& editor) {
        child<QLineEdit>(editor, "asset-name")->setText("Notebook usado");
        type(editor, "asset-cost", "300000");
        child<QCheckBox>(editor, "used-asset")->setChecked(true);
        type(editor, "asset-age", "24");
    }
};

TEST_F(UsedAssetEditorTest, TheSimplifiedLifeShownIsTheOneSaved) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    fillUsedComputer(editor);
    auto* simplified = editor.findChild<QCheckBox*>("used-simplified-life");
    // Stops the test if the box is missing, before the pointer is used on the next line.
    ASSERT_NE(simplified, nullptr);
    EXPECT_TRUE(simplified->isChecked()) << "the box shows the state switching on \"used\" set";
    child<QCheckBox>(editor, "used-life-confirmation")->setChecked(true);
    editor.save();
    ASSERT_TRUE(closed) << editor.error().toStdString();
    const auto stored = ledger.readAssets();
    ASSERT_EQ(stored.size(), 1u);
    // The sum gives 24 + 4.8 = 28.8 months, or 2.4 years, and the fraction is dropped to leave 2.
    // The statutory life of 4 is kept beside it, so the basis of the shortened life can still be
    // read from the record.
    EXPECT_EQ(stored[0].life, 2) << "(48 - 24) + 24 × 20 % months, in whole years";
    ASSERT_TRUE(stored[0].usedLifeInfo);
    EXPECT_EQ((*stored[0].usedLifeInfo)["statutory_life"], 4);
}

// A confirmation given for one kind must not carry over to another. Changing the kind clears the
// tick, and the save is then refused until the user confirms again.
TEST_F(UsedAssetEditorTest, AKindChangeAsksForTheConfirmationAgain) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    fillUsedComputer(editor);
    auto* confirmation = child<QCheckBox>(editor, "used-life-confirmation");
    confirmation->setChecked(true);
    auto* kind = child<QComboBox>(editor, "asset-kind");
    const int machine = kind->findData("server");
    ASSERT_GE(machine, 0);
    kind->setCurrentIndex(machine);
    emit kind->activated(machine);
    EXPECT_FALSE(confirmation->isChecked());
    editor.save();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(editor.error().startsWith("Confira a idade na compra")) << editor.error().toStdString();
    EXPECT_TRUE(ledger.readAssets().empty());
}

// Each monthly share must be filled in and lie between 0 and 100. March is tried empty and at 150,
// then at 0, which is a valid share and must not be treated as missing.
TEST_F(AssetEditorTest, EveryMonthOfTheMonthlyPercentagesIsChecked) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    child<QLineEdit>(editor, "asset-name")->setText("Carro");
    type(editor, "asset-cost", "300000");
    type(editor, "asset-life", "4");
    editor.findChild<QCheckBox*>("asset-monthly")->setChecked(true);
    for (const QString& refused : {QString(), QStringLiteral("150")}) {
        SCOPED_TRACE(refused.toStdString());
        // The names count months from 0, so asset-month-2 is March, while the message counts from
        // 1 and begins with 3.
        auto* march = child<QLineEdit>(editor, "asset-month-2");
        if (refused.isEmpty()) {
            march->clear();
        } else {
            pasteInto(march, refused);
        }
        editor.save();
        EXPECT_FALSE(closed);
        EXPECT_TRUE(editor.error().contains(QString::fromUtf8("3/%: 0–100"))) << editor.error().toStdString();
    }
    EXPECT_TRUE(ledger.readAssets().empty());
    // Pasting here replaces the refused 150. The 0 is the lower end of the range, so the save now
    // goes through.
    pasteInto(child<QLineEdit>(editor, "asset-month-2"), "0");
    editor.save();
    ASSERT_TRUE(closed) << editor.error().toStdString();
    const auto stored = ledger.readAssets();
    ASSERT_EQ(stored.size(), 1u);
    // Returns a pointer that may be null, so it is checked before use. Index 2 is March with its
    // 0, and index 3 is April, which nobody touched and which is stored at 100.
    const auto* months = stored[0].monthlyPercentsOf(2026);
    ASSERT_NE(months, nullptr);
    EXPECT_EQ((*months)[2], 0);
    EXPECT_EQ((*months)[3], 100);
}

// Feeds the number fields through paste and input method, not setText, so that their own handling
// of incoming text is exercised: signs, separators and full-width digits.
TEST_F(AssetEditorTest, NumberFieldsTakeThePastedAndInputMethodForms) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    child<QLineEdit>(editor, "asset-name")->setText("Prensa");
    auto* cost = child<QLineEdit>(editor, "asset-cost");
    pasteInto(cost, QString::fromUtf8("¥ 1,500,000"));
    // The yen sign and the space are dropped, while the commas that group the thousands stay in
    // the field.
    EXPECT_EQ(cost->text(), "1,500,000");
    auto* life = child<QLineEdit>(editor, "asset-life");
    commitThroughInputMethod(life, QString::fromUtf8("１２"));
    EXPECT_EQ(life->text(), "12");
    pasteInto(child<QLineEdit>(editor, "asset-cost"), "1.500,50");
    editor.save();
    // In 1.500,50 the comma starts a decimal part, which yen do not have, so the amount is refused
    // and not rounded. In 1.500.000 below, the dots group thousands and the value is read as
    // 1,500,000.
    EXPECT_TRUE(editor.error().contains("não têm centavos")) << editor.error().toStdString();
    pasteInto(cost, "1.500.000");
    editor.save();
    ASSERT_TRUE(closed) << editor.error().toStdString();
    const auto stored = ledger.readAssets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].cost, 1'500'000);
    EXPECT_EQ(stored[0].life, 12);
}

} // namespace
} // namespace app

namespace app {
namespace {

// Tells whether a label the user can see begins with the given text. Only the start is compared,
// so tests can quote the first words of a long explanation. Labels in a closed section or an
// editor not yet shown do not count.
bool showsText(AssetEditor& editor, const QString& start) {
    for (QLabel* label : editor.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text().startsWith(start)) return true;
    }
    return false;
}

// Saves a form with several wrong fields and checks that each message appears directly at its own
// field, while correct fields and the general error line stay quiet.
TEST_F(AssetEditorTest, EachCheckStandsUnderItsField) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.resize(700, 900);
    editor.show();
    type(editor, "asset-cost", "300000");
    type(editor, "asset-life", "0");
    editor.save();
    ASSERT_FALSE(closed);
    // Finds the message label belonging to a field by adding "-message" to the field's name. The
    // temporary string lives until the whole expression ends, so the pointer from c_str() is still
    // valid during the lookup.
    const auto under = [&](const char* field) { return child<QLabel>(editor, (std::string(field) + "-message").c_str()); };
    EXPECT_TRUE(under("asset-name")->isVisible());
    EXPECT_EQ(under("asset-name")->text(), "Informe o nome do bem.");
    QLabel* life = under("asset-life");
    EXPECT_TRUE(life->isVisible());
    EXPECT_EQ(life->text(), "Informe um valor entre 1 e 100.");
    const QWidget* field = child<QLineEdit>(editor, "asset-life");
    // Both positions are mapped into the editor's coordinates, because the label and the field may
    // have different parents. The top of the message must not lie above the bottom edge of the
    // field.
    EXPECT_GE(life->mapTo(&editor, QPoint(0, 0)).y(), field->mapTo(&editor, QPoint(0, field->height())).y());
    EXPECT_FALSE(under("asset-cost")->isVisible());
    // A refused field in a closed section opens the section.
    type(editor, "asset-prior", "");
    editor.save();
    // The user never opened this section. The refused save did, because a message inside a closed
    // section would not be seen.
    EXPECT_TRUE(child<QToolButton>(editor, "asset-section-history")->isChecked());
    EXPECT_TRUE(under("asset-prior")->isVisible());
    type(editor, "asset-prior", "0");
    EXPECT_FALSE(child<QLabel>(editor, "asset-editor-error")->isVisible()) << "field checks stay at their fields";

    // Mended fields lose their messages on the next save.
    child<QLineEdit>(editor, "asset-name")->setText("Notebook");
    type(editor, "asset-life", "4");
    editor.save();
    EXPECT_TRUE(closed) << editor.error().toStdString();
}

// Separates two kinds of complaint. A decimal in a percentage or a number of years gets the range
// message, and only a yen amount is told that it has no cents.
TEST_F(AssetEditorTest, APercentOrAYearCountWithADecimalIsToldItsRangeAndOnlyAnAmountHearsOfCents) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    child<QLineEdit>(editor, "asset-name")->setText("Notebook");
    const auto under = [&](const char* field) { return child<QLabel>(editor, (std::string(field) + "-message").c_str()); };
    // Decimals are tried with both comma and dot, so 2.5 must not pass as a grouped 25. An amount
    // is refused even when its cents are zero, as in 1.500,00.
    struct Case {
        const char* field;
        const char* typed;
        const char* message;
    } const cases[] = {
        {"asset-percent", "12,5", "Informe um valor entre 0 e 100."},
        {"asset-percent", "2.5", "Informe um valor entre 0 e 100."},
        {"asset-life", "12,5", "Informe um valor entre 1 e 100."},
        {"asset-life", "2.5", "Informe um valor entre 1 e 100."},
        {"asset-cost", "1.500,00", "Valores em ienes não têm centavos: informe só o valor inteiro (ex.: 1.500)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        // Puts all three number fields back to valid values before the case spoils one of them, so
        // a wrong entry from the round before cannot be what refuses the save.
        type(editor, "asset-cost", "300000");
        type(editor, "asset-percent", "100");
        type(editor, "asset-life", "4");
        type(editor, c.field, c.typed);
        editor.save();
        EXPECT_FALSE(closed);
        EXPECT_EQ(under(c.field)->text().toStdString(), c.message);
    }
}

// The editor with every section open and its checks shown, at a phone's
// width and the desktop's, in Portuguese and Japanese: no text cut.
TEST_F(AssetEditorTest, FitsThePhoneAndTheDesktopInPortugueseAndJapanese) {
    // The texts are loaded from the source tree before a language is selected, so that the
    // Japanese round is laid out and measured with its own words.
    AppLanguage::loadTables(fs::path(TOLVEK_SOURCE_DIR) / "assets");
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        for (const int width : {430, 1600}) {
            AssetEditor editor(inputs(), [this] { closed = true; });
            editor.resize(width, 720);
            editor.show();
            for (QToolButton* section : editor.findChildren<QToolButton*>()) {
                if (section->objectName().startsWith("asset-section-")) section->setChecked(true);
            }
            // Saving the empty form is meant to fail: it brings up the check messages, which take
            // up room and must fit too. Events are drained afterwards so that the layout has
            // settled before it is measured.
            editor.save();
            drainEvents();
            // ADD_FAILURE does not end the test, so one run lists the cut texts of all four pairs
            // of language and width.
            for (const std::string& misfit : misfits(editor))
                ADD_FAILURE() << language << " at " << width << ": " << misfit;
        }
    }
    AppLanguage::select("pt");
}

// Follows the help texts of the form: those shown from the start, those that appear with a section
// or a switch, the dialog that explains the method, and the links to the sources.
TEST_F(AssetEditorTest, GuidanceFollowsTheChoicesAndTheSourcesAreLinks) {
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.show();
    EXPECT_TRUE(showsText(editor, "Inclua frete e custos de aquisição cabíveis."));
    EXPECT_TRUE(showsText(editor, "Cada unidade deve ser utilizável separadamente"));

    // The sections start closed and keep what was typed while closed.
    for (const char* section : {"asset-section-history", "asset-section-rental", "asset-section-disposal"}) {
        EXPECT_FALSE(child<QToolButton>(editor, section)->isChecked()) << section;
    }
    EXPECT_FALSE(showsText(editor, "Informe o primeiro ano que o app calculará"));
    EXPECT_FALSE(child<QLineEdit>(editor, "asset-prior")->isVisible());
    child<QToolButton>(editor, "asset-section-history")->click();
    EXPECT_TRUE(showsText(editor, "Informe o primeiro ano que o app calculará"));
    type(editor, "asset-prior", "12000");
    child<QToolButton>(editor, "asset-section-history")->click();
    EXPECT_FALSE(child<QLineEdit>(editor, "asset-prior")->isVisible());
    // Closing the section hides the field but must not clear it, so what the user typed is still
    // there when it is opened again.
    EXPECT_EQ(child<QLineEdit>(editor, "asset-prior")->text(), "12000");

    struct Switch {
        const char* name;
        std::function<void()> turnOn;
        QString text;
    };
    const Switch switches[] = {
        {"monthly percentages", [&] { child<QCheckBox>(editor, "asset-monthly")->setChecked(true); },
         "Uso misto: informe cada mês"},
        {"simplified used life", [&] { child<QCheckBox>(editor, "used-asset")->setChecked(true); },
         "Ao salvar, o app descarta frações de ano"},
    };
    // Each text is checked before and after its switch is turned on. Without the first check, a
    // text that is always shown would pass as a reaction to the switch.
    for (const Switch& s : switches) {
        SCOPED_TRACE(s.name);
        EXPECT_FALSE(showsText(editor, s.text));
        s.turnOn();
        QCoreApplication::processEvents();
        EXPECT_TRUE(showsText(editor, s.text));
    }
    EXPECT_FALSE(showsText(editor, "O app ajusta a depreciação e a permanência no balanço."));

    // The chosen method is explained in a dialog of its own.
    auto* explain = child<QToolButton>(editor, "asset-method-explain");
    // The label comes from the method in the state, so the expected tooltip and help text follow
    // whichever method a new asset starts with.
    const QString method = QString::fromStdString(methodLabel(editor.state().method));
    EXPECT_EQ(explain->toolTip(), "Explicar " + method);
    QString explained;
    bool understood = false;
    // Reads the explanation while the dialog is open, then closes it with its own button. The flag
    // records that a button with the expected caption was there.
    onNextDialog([&](QDialog& dialog) {
        explained = child<QLabel>(dialog, "asset-method-explanation")->text();
        for (auto* button : dialog.findChildren<QPushButton*>()) {
            if (::test::drawnText(button->text()) == "Entendi") {
                understood = true;
                button->click();
            }
        }
    });
    explain->click();
    EXPECT_EQ(explained.toStdString(), assetMethodHelp(editor.state().method));
    EXPECT_TRUE(understood);

    auto* sources = child<LinkText>(editor, "asset-editor-sources");
    EXPECT_EQ(sources->plainText(),
              "https://www.nta.go.jp/taxes/shiraberu/taxanswer/shotoku/2100.htm\n"
              "https://www.nta.go.jp/taxes/shiraberu/taxanswer/shotoku/pdf/2100_01.pdf");
    // Two addresses must give two anchors, so each line is a link of its own and not part of one
    // link over both.
    EXPECT_EQ(sources->text().count("<a href="), 2);
}

} // namespace
} // namespace app

namespace app {
namespace {

// Return in a field of the form saves it, as in every other form.
TEST_F(AssetEditorTest, ReturnInAFieldSavesTheAsset) {
    QWidget window;
    window.resize(1000, 800);
    window.show();
    bool sawEditor = false;
    onNextDialog([&](QDialog& dialog) {
        sawEditor = true;
        auto* name = child<QLineEdit>(dialog, "asset-name");
        QTest::keyClicks(name, "Notebook");
        QTest::keyClicks(child<QLineEdit>(dialog, "asset-cost"), "300000");
        auto* life = child<QLineEdit>(dialog, "asset-life");
        // Key clicks add to what a field already holds. The life is cleared first, so that it ends
        // up as 4 whatever the form filled in.
        life->clear();
        QTest::keyClicks(life, "4");
        QTest::keyClick(life, Qt::Key_Return);
        // A form still open after Return is closed here, so the test goes on.
        if (dialog.isVisible()) QTimer::singleShot(0, &dialog, &QDialog::reject);
    });
    openAssetEditor(&window, inputs());
    // Set only inside the handler, so a run in which no dialog opened is told apart from one in
    // which Return failed to save.
    EXPECT_TRUE(sawEditor);
    const auto stored = ledger.readAssets();
    ASSERT_EQ(stored.size(), 1u) << "Return did not save the form";
    EXPECT_EQ(stored[0].name, "Notebook");
    EXPECT_EQ(stored[0].cost, 300'000);
}

} // namespace
} // namespace app

namespace app {
namespace {

// At a phone's width every month of the monthly percentages lies inside the
// form, in Portuguese and in Japanese (whose labels are wider).
TEST_F(AssetEditorTest, AtAPhonesWidthEveryMonthFieldLiesInsideTheForm) {
    AppLanguage::loadTables(fs::path(TOLVEK_SOURCE_DIR) / "assets");
    for (const char* language : {"pt", "ja"}) {
        SCOPED_TRACE(language);
        AppLanguage::select(language);
        AssetEditor editor(inputs(), [this] { closed = true; });
        editor.resize(430, 900);
        editor.show();
        child<QCheckBox>(editor, "asset-monthly")->setChecked(true);
        drainEvents();
        for (int m = 0; m < 12; ++m) {
            auto* month = child<QLineEdit>(editor, QStringLiteral("asset-month-%1").arg(m).toUtf8().constData());
            ASSERT_TRUE(month->isVisible()) << m;
            // Places the field in the editor's own coordinates, however deeply it is nested, so
            // that its left and right edges can be compared with 0 and the editor's width.
            const QRect place(month->mapTo(&editor, QPoint(0, 0)), month->size());
            EXPECT_GE(place.left(), 0) << "month " << m + 1;
            EXPECT_LE(place.right(), editor.width()) << "month " << m + 1 << " ends at " << place.right();
        }
        for (const std::string& misfit : misfits(editor)) ADD_FAILURE() << misfit;
    }
    AppLanguage::select("pt");
}

// Returns the visible label whose text equals the given one, or null if there is none. Unlike
// showsText it compares the whole text and hands back the label, so its place and size can be
// checked.
QLabel* shownLabel(QWidget& screen, const QString& text) {
    for (QLabel* label : screen.findChildren<QLabel*>()) {
        if (label->isVisible() && label->text() == text) return label;
    }
    return nullptr;
}

// Each switch that carries an explanation shows it as text under itself, and
// hides it with itself.
TEST_F(AssetEditorTest, TheSwitchesExplanationsStandUnderThemAsText) {
    // Picks a method as a user would. The items carry the method as an int, hence the conversion
    // for findData, and activated is sent by hand because setting the index does not emit it.
    const auto chooseMethod = [](AssetEditor& editor, DepreciationMethod method) {
        auto* choice = child<QComboBox>(editor, "asset-method");
        const int index = choice->findData(int(method));
        choice->setCurrentIndex(index);
        emit choice->activated(index);
    };
    // Describes one switch: how to bring it up, how to make it go away, and the text expected
    // under it. An empty hide means the test has no step that removes the switch, and that part is
    // skipped.
    struct Case {
        const char* box;
        std::function<void(AssetEditor&)> show;
        std::function<void(AssetEditor&)> hide;
        QString subtitle;
    };
    const Case cases[] = {
        {"asset-short-life", [&](AssetEditor& e) { chooseMethod(e, DepreciationMethod::immediate); },
         [&](AssetEditor& e) { chooseMethod(e, DepreciationMethod::linear); },
         "Use somente quando esse requisito estiver efetivamente comprovado."},
        {"asset-special", [&](AssetEditor& e) { chooseMethod(e, DepreciationMethod::blueImmediate); },
         [&](AssetEditor& e) { chooseMethod(e, DepreciationMethod::linear); },
         QString::fromUtf8("Confira elegibilidade, custo unitário, data, imposto aplicável e limite anual de "
                           "¥3.000.000, incluindo bens não cadastrados neste app.")},
        {"asset-private-before", [](AssetEditor&) {}, nullptr,
         QString::fromUtf8("O app calcula a redução do período pessoal entre a compra e o início do uso "
                           "profissional, preservando o custo original.")},
        {"asset-record-payment", [](AssetEditor&) {}, nullptr,
         QString::fromUtf8("Use para compra já paga e ainda não lançada. A data será a data da compra. Para "
                           "pagamento já registrado, desative e vincule abaixo.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        AssetEditorInputs in = inputs();
        // The shared inputs leave this off, but the last case looks for the switch that records a
        // payment. Each case also builds a fresh editor, so a method chosen for one does not carry
        // over to the next.
        in.offerPaymentRecord = true;
        AssetEditor editor(std::move(in), [this] { closed = true; });
        editor.resize(430, 900);
        editor.show();
        c.show(editor);
        drainEvents();
        auto* box = child<QCheckBox>(editor, c.box);
        ASSERT_TRUE(box && box->isVisible());
        QLabel* subtitle = shownLabel(editor, c.subtitle);
        ASSERT_NE(subtitle, nullptr) << "the explanation is not shown";
        EXPECT_GE(subtitle->mapTo(&editor, QPoint(0, 0)).y(), box->mapTo(&editor, QPoint(0, box->height())).y());
        // heightForWidth gives the height the wrapped text needs at the label's present width. A
        // label lower than that would cut off its last lines.
        EXPECT_GE(subtitle->height(), subtitle->heightForWidth(subtitle->width())) << "cut";
        if (!c.hide) continue;
        c.hide(editor);
        drainEvents();
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(shownLabel(editor, c.subtitle), nullptr) << "the explanation outlives its switch";
    }
}

// The notes take several lines, Return among them, and count toward their
// limit; the name counts too.
TEST_F(AssetEditorTest, TheNotesTakeLinesAndCountTowardTheirLimit) {
    QWidget window;
    window.resize(1000, 800);
    window.show();
    // The values are gathered inside the dialog's handler and compared after the editor has
    // closed, when its widgets may no longer be used.
    QString nameCount, notesCount, cutCount, notesText;
    int notesHeight = 0, lineSpacing = 0;
    bool openAfterReturn = false;
    onNextDialog([&](QDialog& dialog) {
        QTest::keyClicks(child<QLineEdit>(dialog, "asset-name"), "Notebook");
        if (auto* counter = child<QLabel>(dialog, "asset-name-count")) nameCount = counter->text();
        QTest::keyClicks(child<QLineEdit>(dialog, "asset-cost"), "300000");
        auto* notes = child<QPlainTextEdit>(dialog, "asset-notes");
        auto* counter = child<QLabel>(dialog, "asset-notes-count");
        if (!notes || !counter) {
            dialog.reject();
            return;
        }
        notesHeight = notes->height();
        lineSpacing = notes->fontMetrics().lineSpacing();
        QTest::keyClicks(notes, "NF 123");
        QTest::keyClick(notes, Qt::Key_Return);
        QTest::keyClicks(notes, "Gaveta 2");
        openAfterReturn = dialog.isVisible();
        notesCount = counter->text();
        notesText = notes->toPlainText();
        notes->selectAll();
        // Inserting replaces the selection, so this offers 600 characters to a field limited to
        // 500. The count must stop at 500/500, and the short text is then put back before the
        // save.
        notes->insertPlainText(QString(600, QChar('x')));
        cutCount = counter->text();
        notes->selectAll();
        notes->insertPlainText("NF 123\nGaveta 2");
        child<QPushButton>(dialog, "asset-save")->click();
        if (dialog.isVisible()) QTimer::singleShot(0, &dialog, &QDialog::reject);
    });
    openAssetEditor(&window, inputs());
    EXPECT_EQ(nameCount, "8/100");
    EXPECT_TRUE(openAfterReturn) << "Return in the notes saved the form";
    EXPECT_EQ(notesText, "NF 123\nGaveta 2");
    // 6 characters of "NF 123", 1 for the line break and 8 of "Gaveta 2" make 15, so the break
    // counts toward the limit as well.
    EXPECT_EQ(notesCount, "15/500");
    EXPECT_EQ(cutCount, "500/500");
    EXPECT_GE(notesHeight, 3 * lineSpacing) << "three lines are seen";
    const auto stored = ledger.readAssets();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].notes, "NF 123\nGaveta 2");
}

// Each date is picked in a calendar that names the date asked for.
TEST_F(AssetEditorTest, EachDatePickerIsTitledWithTheDateItAsksFor) {
    struct Case {
        const char* button;
        QString title;
    } const cases[] = {
        {"asset-purchase-date", "Data da compra"},
        {"asset-use-date", QString::fromUtf8("Início do uso no trabalho")},
        {"asset-disposal-date", "Venda ou baixa"},
    };
    AssetEditor editor(inputs(), [this] { closed = true; });
    editor.resize(700, 900);
    editor.show();
    // The disposal section starts closed, so it is opened before its date button is used.
    child<QToolButton>(editor, "asset-section-disposal")->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        QString windowTitle, heading;
        bool headingWhole = false;
        onNextDialog([&](QDialog& dialog) {
            windowTitle = dialog.windowTitle();
            if (auto* shown = dialog.findChild<QLabel*>("date-picker-title"); shown && shown->isVisible()) {
                heading = shown->text();
                // Compares the height the heading has with the height its text needs at that
                // width, so a title that wraps must show all its lines.
                headingWhole = shown->height() >= shown->heightForWidth(shown->width());
            }
            child<QPushButton>(dialog, "date-picker-cancel")->click();
        });
        child<QPushButton>(editor, c.button)->click();
        EXPECT_EQ(windowTitle, c.title);
        EXPECT_EQ(heading, c.title);
        EXPECT_TRUE(headingWhole);
    }
    EXPECT_FALSE(editor.state().disposal) << "a cancelled pick changes nothing";
}

// While a save runs on the worker, what it reads is held; the monthly
// values, the conversions, the disposal reason and the explanation stay open.
TEST_F(AssetPaymentLinksTest, WhileASaveRunsItsFieldsAreHeldAndTheOthersStayOpen) {
    AssetEditor editor(onRunner(), [this] { closed = true; });
    editor.show();
    child<QLineEdit>(editor, "asset-name")->setText("Cadeira");
    type(editor, "asset-cost", "500000");
    editor.save();
    ASSERT_TRUE(editor.saving());
    // Pairs a widget name with whether it must be usable during the save. isEnabled() is also
    // false when a parent is disabled, so the controls marked true need every parent enabled as
    // well.
    struct Case {
        const char* name;
        bool usable;
    } const cases[] = {
        {"asset-editor-close", false}, {"asset-name", false},         {"asset-notes", false},
        {"asset-cost", false},         {"asset-quantity", false},     {"asset-percent", false},
        {"asset-life", false},         {"asset-prior", false},        {"asset-kind", false},
        {"asset-method", false},       {"asset-purchase-date", false}, {"asset-use-date", false},
        {"asset-disposal-date", false}, {"used-asset", false},        {"asset-short-life", false},
        {"asset-special", false},      {"asset-private-before", false}, {"asset-keep-in-use", false},
        {"asset-link-payments", false}, {"asset-save", false},
        {"asset-conversions", true},   {"asset-monthly", true},       {"asset-month-0", true},
        {"asset-month-11", true},      {"asset-method-explain", true},
    };
    for (const Case& c : cases) {
        // The payment links are made again on each refresh: the last one is shown.
        const QList<QWidget*> named = editor.findChildren<QWidget*>(c.name);
        ASSERT_FALSE(named.isEmpty()) << c.name;
        EXPECT_EQ(named.last()->isEnabled(), c.usable) << c.name;
    }
    while (!closed && editor.saving()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(closed) << editor.error().toStdString();
}

// In a phone's window the payment links open inside the window.
TEST_F(AssetPaymentLinksTest, AtAPhonesWidthThePaymentLinksOpenInsideTheWindow) {
    AssetEditor editor(onRunner(), [this] { closed = true; });
    editor.setGeometry(0, 0, 430, 720);
    editor.show();
    QRect shown;
    std::vector<std::string> cut;
    onNextDialog([&](QDialog& dialog) {
        // Lets the dialog take its final place and size before they are read, and then closes it,
        // since only its geometry and its texts matter here.
        QCoreApplication::processEvents();
        shown = dialog.frameGeometry();
        cut = misfits(dialog);
        dialog.reject();
    });
    child<QPushButton>(editor, "asset-link-payments")->click();
    // QRect::contains returns false for a null rectangle, so the check also fails if the dialog
    // never opened and shown kept its starting value.
    EXPECT_TRUE(editor.frameGeometry().contains(shown)) << shown.width() << "x" << shown.height();
    for (const std::string& misfit : cut) ADD_FAILURE() << misfit;
}

} // namespace
} // namespace app
