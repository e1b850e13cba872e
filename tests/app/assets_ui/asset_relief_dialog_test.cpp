/*
 * Runs the relief dialog against a ledger in a temporary folder and checks both what it shows and
 * what it stores. The fixture saves a source and a received asset already linked by an earlier
 * relief, and each test passes a callback that works the dialog while the call that opened it is
 * still running. Applying goes through the background runner, so tests settle it before they look
 * at the outcome. The cases cover a successful apply, the form's layout, empty inputs and a record
 * that changed in the meantime.
 */
#include "app/assets/ui/asset_relief_dialog.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "app/assets/asset_relief_records.h"
#include "app/i18n/app_language.h"
#include "app/store/ledger.h"
#include "app/store/ui/page_context.h"
#include "core/crypto.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {
namespace {

namespace fs = std::filesystem;

const std::string kSourceId = "bem-00000000000000000000000000000001.json";
const std::string kReceivedId = "bem-00000000000000000000000000000002.json";

FixedAsset land(const std::string& id, const char* name, std::int64_t cost, const char* date) {
    return FixedAsset::fromJson(core::Json{{"id", id},     {"name", name},         {"kind", "land"},
                                           {"cost", cost}, {"purchaseDate", date}, {"useDate", date},
                                           {"life", 1},    {"method", "none"},     {"confirmed", true}});
}

// A same-use exchange of land with ¥1,000,000 received in cash, as the
// dialog keeps it: every input filled.
core::Json exchangeFacts() {
    // The amounts depend on one another: 9,000,000 incoming plus 1,000,000 cash equals 10,000,000
    // outgoing, and the expense rows add up to the 200,000 transfer and 100,000 acquisition
    // totals. Change one and its counterpart must follow, as must the figures expected in the
    // preview. The confirmed and ledger_reconciled flags are left out on purpose for the apply
    // test, which expects them afterwards.
    return core::Json{
        {"regime", "exchange58"}, {"sale_date", "2026-04-01"}, {"outgoing_value", 10'000'000},
        {"incoming_value", 9'000'000}, {"transfer_expenses", 200'000}, {"acquisition_expenses", 100'000},
        {"joint_expenses", 0}, {"receipts", {{{"id", "PAY-1"}, {"date", "2026-04-01"}, {"amount", 1'000'000}}}},
        {"not_in_inventory", true}, {"not_in_ordinary_income", true},
        {"old_use_category", "田"}, {"new_use_category", "畑"}, {"cash_received", 1'000'000}, {"cash_paid", 0},
        {"counterparty_acquired", "2018-09-30"}, {"fixed_asset", true}, {"received_fixed_asset", true},
        {"same_use", true}, {"acquired_for_exchange", false}, {"documents_confirmed", true}, {"new_area_m2", "120.5"},
        {"expense_rows",
         {{{"id", "FEE-1"}, {"role", "transfer"}, {"amount", 200'000}, {"kind", "仲介手数料"}, {"payee", "不動産A"},
           {"address", "東京都"}, {"date", "2026-04-01"}},
          {{"id", "FEE-2"}, {"role", "acquisition"}, {"amount", 100'000}, {"kind", "登記費用"}, {"payee", "司法書士B"},
           {"address", "東京都"}, {"date", "2026-04-02"}}}},
        {"property_address", "東京都1-1"}, {"replacement_address", "東京都2-2"}, {"counterparty_name", "山田"},
        {"counterparty_address", "大阪府"}, {"old_seller_name", "佐藤"}, {"old_seller_address", "京都府"},
        {"new_seller_name", "山田"}, {"new_seller_address", "大阪府"}, {"old_area_m2", "100"},
        {"contract_date", "2026-03-15"}, {"replacement_contract_date", "2026-03-15"},
        {"manual_receipts", {{{"id", "PAY-1"}, {"date", "2026-04-01"}, {"amount", 1'000'000}}}}, {"receivable", 0}};
}

class AssetReliefDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        qtApp();
        AppLanguage::select("pt");
        fs::create_directories(root);
        // The pair carries a relief applied before: the dialog opens with the
        // received asset chosen and every input filled from its facts.
        const PreparedAssetRelief earlier = prepareAssetReliefRecords(source, received, exchangeFacts());
        ledger.saveAsset(earlier.source);
        ledger.saveAsset(earlier.replacement);
        // From here the members hold the records as the ledger reads them back, links included, so
        // the dialog starts from the stored state. Each is copied at once, because the next call
        // to stored replaces the vector behind the pointer.
        source = *stored(kSourceId);
        received = *stored(kReceivedId);
    }
    void TearDown() override {
        // One test switches to Japanese, so the language is put back for whatever runs next in
        // this process.
        AppLanguage::select("pt");
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    // Runs the dialog; act works on it and closes it (or lets the apply close it).
    bool run(const FixedAsset& from, std::function<void(QDialog&)> act) {
        // The callback must be registered first, since showAssetRelief returns its result after
        // the dialog has closed.
        onNextDialog(std::move(act));
        return showAssetRelief(&parent, {from, received}, {}, {}, runner, from);
    }
    static void settle(BackgroundRunner& r) {
        while (r.busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // One more round delivers events that were posted as the runner became idle.
        QCoreApplication::processEvents();
    }
    // Reads the ledger afresh and returns a pointer into the assets member, or null for an unknown
    // id. Every call replaces that vector, so a pointer from an earlier call must not be used any
    // more.
    const FixedAsset* stored(const std::string& id) {
        assets = ledger.readAssets();
        for (const FixedAsset& a : assets) {
            if (a.id == id) return &a;
        }
        return nullptr;
    }

    // Declaration order matters in these members: the application must exist before the parent
    // widget, root before the ledger, and the optional ledger before the runner that takes it.
    QApplication& qt = qtApp();
    fs::path root = fs::temp_directory_path() / ("asset-relief-" + core::newRandomId());
    Ledger ledger{root};
    std::optional<Ledger> open{ledger};
    int refreshes = 0;
    BackgroundRunner runner{open, [this](std::function<void()> shown) {
                                ++refreshes;
                                shown();
                            },
                            {}};
    QWidget parent;
    FixedAsset source = land(kSourceId, "Terreno antigo", 4'000'000, "2012-05-01");
    FixedAsset received = land(kReceivedId, "Terreno novo", 9'100'000, "2026-04-01");
    std::vector<FixedAsset> assets;
};

TEST_F(AssetReliefDialogTest, StoredFactsPreviewAndApplyToBothRecords) {
    const bool applied = run(source, [this](QDialog& dialog) {
        // The earlier link chooses the received asset; the preview follows the facts.
        const auto boxes = dialog.findChildren<QComboBox*>();
        // The form has several combo boxes; the one for the received asset is recognised by its
        // dynamic property.
        const auto target = std::find_if(boxes.begin(), boxes.end(),
                                         [](QComboBox* box) { return box->property("reliefTarget").toBool(); });
        ASSERT_NE(target, boxes.end());
        EXPECT_EQ((*target)->currentText(), "Terreno novo");
        auto* preview = child<QLabel>(dialog, "relief-preview");
        // The 4,000,000 cost plus 200,000 transfer expenses makes 4,200,000, and cash is a tenth
        // of the 10,000,000 received. Taxable now: 1,000,000 - 420,000 = 580,000. Deferred:
        // 10,000,000 - 4,200,000 - 580,000 = 5,220,000. New basis: nine tenths of 4,200,000, which
        // is 3,780,000, plus 100,000 acquisition expenses = 3,880,000.
        EXPECT_EQ(preview->text().toStdString(), "Ganho tributável agora: ¥580000\nGanho diferido: ¥5220000\nNova base fiscal: ¥3880000");
        // A receivable above 0 asks for its date.
        auto* receivable = child<QLineEdit>(dialog, ("relief-receivable-" + kReceivedId + "-main").c_str());
        auto* due = dialog.findChild<QLineEdit*>(("relief-receivable_date-" + kReceivedId + "-main").c_str());
        ASSERT_TRUE(receivable && due);
        receivable->setText("1");
        EXPECT_TRUE(due->isVisibleTo(&dialog));
        EXPECT_TRUE(preview->isHidden());
        // Back to 0 before applying, as a receivable without its date leaves the form incomplete.
        receivable->setText("0");
        EXPECT_FALSE(due->isVisibleTo(&dialog));
        child<QPushButton>(dialog, "relief-apply")->click();
        // The apply works on the runner and closes the dialog when it succeeds, so the callback
        // waits here instead of pressing cancel.
        settle(runner);
    });
    ASSERT_TRUE(applied);
    EXPECT_EQ(refreshes, 1);
    const FixedAsset* disposed = stored(kSourceId);
    ASSERT_TRUE(disposed);
    // The source counts as disposed of on the day the other land was received, 2026-04-01.
    EXPECT_EQ(disposed->disposalDate, received.purchaseDate);
    EXPECT_EQ(core::stringAt(*disposed->fiscalRelief, "role"), "source");
    // This reference points into the record behind disposed, so its checks come before stored is
    // called again below.
    const core::Json& facts = (*disposed->fiscalRelief)["facts"];
    // Neither flag was in the facts saved by SetUp; applying added them.
    EXPECT_EQ(facts["confirmed"], true);
    EXPECT_EQ(facts["ledger_reconciled"], true);
    EXPECT_EQ(facts["receipts"].size(), 1u);
    const FixedAsset* replacement = stored(kReceivedId);
    ASSERT_TRUE(replacement && replacement->fiscalRelief);
    EXPECT_EQ(core::stringAt(*replacement->fiscalRelief, "other_id"), kSourceId);
}

// A form taller than the room scrolls; its scroll bar takes width of its own
// and covers no input.
TEST_F(AssetReliefDialogTest, InputsStayClearOfTheScrollBar) {
    // The small parent limits the dialog's room, so that the form has to scroll.
    parent.resize(1100, 700);
    run(source, [](QDialog& dialog) {
        auto* area = dialog.findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return area->verticalScrollBar()->isVisible(); }, 2000))
            << "the form fits without scrolling";
        int inputs = 0;
        for (QLineEdit* input : area->widget()->findChildren<QLineEdit*>()) {
            if (!input->isVisibleTo(&dialog)) continue;
            ++inputs;
            // The input's right edge is mapped into viewport coordinates; anything beyond the
            // viewport's width would lie under the scroll bar.
            const int right = input->mapTo(area->viewport(), QPoint(input->width(), 0)).x();
            EXPECT_LE(right, area->viewport()->width()) << input->objectName().toStdString();
        }
        // Guards against a loop that found next to no visible inputs and so proved nothing.
        EXPECT_GT(inputs, 5);
        child<QPushButton>(dialog, "relief-cancel")->click();
    });
}

TEST_F(AssetReliefDialogTest, EmptyInputsStopBeforeTheStore) {
    // A copy under an id that the ledger doesn't hold, with relief, disposal date and sale value
    // removed, so the form has no earlier facts to fill from.
    FixedAsset fresh = source;
    fresh.id = "bem-00000000000000000000000000000003.json";
    fresh.fiscalRelief.reset();
    fresh.disposalDate.reset();
    fresh.saleValue.reset();
    const auto before = ledger.readAssets();
    const bool applied = run(fresh, [](QDialog& dialog) {
        child<QPushButton>(dialog, "relief-apply")->click();
        QStringList errors;
        for (QLabel* label : dialog.findChildren<QLabel*>("relief-field-error")) {
            // Error labels can exist while hidden, so just the shown ones count.
            if (!label->isHidden()) errors << label->text();
        }
        EXPECT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.contains("Preencha; se nenhum valor, informe 0"));
        // Nothing is chosen yet, and no preview shows.
        EXPECT_TRUE(child<QLabel>(dialog, "relief-preview")->isHidden());
        // Missing inputs are reported beside their fields, not in the dialog's general error line.
        EXPECT_TRUE(child<QLabel>(dialog, "relief-error")->text().isEmpty());
        child<QPushButton>(dialog, "relief-cancel")->click();
    });
    EXPECT_FALSE(applied);
    EXPECT_EQ(refreshes, 0);
    const auto after = ledger.readAssets();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].toJson(), before[i].toJson());
}

TEST_F(AssetReliefDialogTest, ARecordChangedMeanwhileIsRefused) {
    struct Case { const char* language; const char* message; };
    for (const Case& c : {Case{"pt", "O cadastro mudou durante a conferência; reabra os dados antes de aplicar."},
                          Case{"ja", "金額・日付・特例要件と根拠資料を確認してください。"}}) {
        AppLanguage::select(c.language);
        // Another screen renamed the received asset after this one read it.
        FixedAsset renamed = received;
        renamed.name = "Terreno novo (corrigido)";
        ledger.saveAsset(renamed);
        const bool applied = run(source, [&](QDialog& dialog) {
            child<QPushButton>(dialog, "relief-apply")->click();
            settle(runner);
            // Portuguese names the changed record and asks to reopen the data, whereas Japanese
            // shows a general request to check amounts, dates, conditions and evidence.
            EXPECT_EQ(child<QLabel>(dialog, "relief-error")->text().toStdString(), c.message) << c.language;
            EXPECT_TRUE(child<QPushButton>(dialog, "relief-apply")->isEnabled());
            child<QPushButton>(dialog, "relief-cancel")->click();
        });
        EXPECT_FALSE(applied);
        // A successful apply would have added this flag, so its absence shows that the source
        // record was not written.
        EXPECT_FALSE(core::find((*stored(kSourceId)->fiscalRelief)["facts"], "confirmed"));
        // Restores the old name so that the next language starts from the same state.
        ledger.saveAsset(received);
    }
}

} // namespace
} // namespace app
