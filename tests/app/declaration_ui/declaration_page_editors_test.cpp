// The page's editors through the real page on a real data folder: what a
// dialog concludes is placed by the page's saving and stored through the
// local backend.

#include <string>
#include <utility>
#include <vector>

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

#include "app/declaration/business_edits.h"
#include "app/declaration/etax_gaps.h"
#include "app/declaration/ui/declaration_editors.h"
#include "app/declaration/ui/wrapping_button.h"
#include "app/shell/name_suggestions.h"
#include "app/shell/tax_office_field.h"
#include "app/shell/ui/suggest_field.h"
#include "app/shell/ui/tax_office_field_view.h"
#include "declaration_page_fixture.h"
#include "support/typing.h"

namespace app {
namespace {

// Types as a user does: through the input method, so the field's
// formatters run.
void typeDeclarationPageEditors(QDialog& dialog, const std::string& name, const char* text) {
    // The text is UTF-8 and goes through the input method, which replaces what the field held.
    // That is why the bare digits "19850704" can end up stored as "1985-07-04". Nothing is typed
    // when the dialog has no such field.
    if (auto* field = child<QLineEdit>(dialog, name.c_str())) commitThroughInputMethod(field, QString::fromUtf8(text));
}

// Selects by the entry's data, not by its shown text. Qt emits activated only for a user's pick,
// so a handler on that signal does not run here; use activate() for those boxes. A value the box
// does not offer gives index -1, which clears the selection.
void choose(QDialog& dialog, const char* name, const char* value) {
    if (auto* box = child<QComboBox>(dialog, name)) box->setCurrentIndex(box->findData(QString::fromUtf8(value)));
}

// Picks an entry of a choice box as a user does, so its activation runs.
void activate(QDialog& dialog, const char* name, const char* value) {
    auto* box = child<QComboBox>(dialog, name);
    if (!box) return;
    const int index = box->findData(QString::fromUtf8(value));
    // An ASSERT leaves only this helper: the calling test goes on, with the failure recorded and
    // the box unchanged.
    ASSERT_GE(index, 0) << name << " offers " << value;
    box->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, so the signal is sent by hand once the new
    // index is in place and its handlers can read it.
    emit box->activated(index);
    QApplication::processEvents();
}

// Sets the state instead of clicking, so a box that is already ticked stays ticked. Pending events
// are then processed, so that the dialog has reacted before the next step.
void tick(QDialog& dialog, const std::string& name) {
    if (auto* box = child<QCheckBox>(dialog, name.c_str())) box->setChecked(true);
    QApplication::processEvents();
}

// Ends a row editor the way a user must: the confirmation is ticked first, and only then is the
// conclude button expected to be enabled. If it is not, the failure prints the dialog's own text
// on what is missing, and the button is not clicked.
void concludeRow(QDialog& dialog) {
    child<QCheckBox>(dialog, "fiscal-row-confirm")->setChecked(true);
    auto* conclude = child<QPushButton>(dialog, "fiscal-row-conclude");
    ASSERT_TRUE(conclude->isEnabled()) << child<QLabel>(dialog, "fiscal-row-missing")->text().toStdString();
    conclude->click();
}

// Gives the tests two views of the same return: rows() reads the draft the page holds in memory,
// stored() opens the drafts again through the backend. Comparing the two tells a real save from a
// change that is only shown.
class PageEditorsTest : public DeclarationPageTest {
protected:
    // The rows of one kind can lie in both "details" and "extra": a family's spouse and dependents
    // are in the first, its children under 16 in the second. Both parts are therefore handed over,
    // and the result is one list.
    Json rows(const std::string& kind) {
        const Json& input = page_->state().draft()["input"];
        return deductionRowsOf(kind, core::valueAt(input, "details"), core::valueAt(input, "extra"));
    }
    // The stored draft, read back through the backend.
    Json stored() { return DeclarationDrafts(ledger_, 2026, fiscal_->access).open().draft; }

    // The position is that of the combined list from rows(), which is the index editDeduction
    // takes. It must be looked up afresh before each edit, because a save can move a row to
    // another part of the draft. With duplicate names the first one wins.
    std::size_t indexOf(const std::string& kind, const std::string& name) {
        const Json all = rows(kind);
        for (std::size_t i = 0; i < all.size(); ++i)
            if (core::valueAt(all[i], "name") == name) return i;
        // A fatal assertion cannot be used in a function that returns a value, so the failure is
        // recorded and 0 returned; the caller then goes on with the first row.
        ADD_FAILURE() << "no " << kind << " row named " << name;
        return 0;
    }

    // Edits a family row's income in the row editor and waits for the save.
    void editIncome(const std::string& name, const char* income) {
        // The first function handles the dialog that the second one opens. The index is worked out
        // inside the second, just before the editor is opened.
        whenDialog(
            [&](QDialog& dialog) {
                typeDeclarationPageEditors(dialog, "income", income);
                concludeRow(dialog);
            },
            [&] { page_->editDeduction("family", indexOf("family", name)); });
        // The draft is looked at only once the page is idle again, since concluding the dialog
        // does not by itself mean that the save has finished.
        ASSERT_TRUE(waitUntil([&] { return page_->idle(); }));
        ASSERT_FALSE(page_->state().errorText());
    }
};

// From a first use without any draft: the declarant card's button opens the
// questionnaire, whose save makes a business return and opens the
// blue-return settings; 650,000 saved there shows on the page's regime card
// and year line, and both saves are in the stored draft.
TEST_F(PageEditorsTest, TheQuestionnaireTakesAFirstUseToABlueBusinessReturn) {
    // The list of offices has to be loaded before the questionnaire is used: the code 01101 typed
    // below is looked up in it.
    loadTaxOffices(TOLVEK_SOURCE_ASSETS);
    EtaxDeclarationPage& page = open(declarationEditors());
    ASSERT_FALSE(core::valueAt(page.state().draft(), "input").is_object()) << "no draft yet";
    EXPECT_EQ(find<QLabel>("declarant-name")->text().toStdString(), "Nome ainda não informado");

    QString blueError;
    std::int64_t beforeDeduction = 0;
    whenDialog(
        [&](QDialog& questionnaire) {
            EXPECT_EQ(questionnaire.objectName(), "questionnaire");
            // The settings the save opens once the draft is stored: 650,000
            // with its conditions and a business sheet that closes on the
            // result before the deduction.
            onNextDialog(
                [&](QDialog& blue) {
                    // Picked through activate() and not choose(), so that what the dialog does on
                    // a user's choice of regime also runs.
                    activate(blue, "blue-regime", "650000");
                    for (const char* key : {"approval_confirmed", "business_activity", "double_entry", "on_time",
                                            "balance_attached", "electronic_requirement_confirmed", "balance_reviewed"})
                        tick(blue, std::string("blue-aoiro-") + key);
                    activate(blue, "blue-electronic_route", "etax");
                    activate(blue, "blue-provision-mode", "none");
                    typeDeclarationPageEditors(blue, "blue-provision-prior_reversal", "0");
                    // Puts 0 in each balance field that is still empty and leaves the filled ones
                    // alone. The cash and capital fields get their real amounts further down.
                    for (QLineEdit* field : blue.findChildren<QLineEdit*>(QRegularExpression("^blue-balance\\.")))
                        if (field->text().isEmpty()) commitThroughInputMethod(field, "0");
                    auto* result = child<QLabel>(blue, "blue-balance-result");
                    // Keeps only digits and the minus sign, so a text such as "¥650.000" would
                    // give 650000. Without any digits the conversion yields 0, which the check
                    // after the wait reports.
                    const QString digits = result->text().remove(QRegularExpression("[^0-9-]"));
                    beforeDeduction = digits.toLongLong();
                    // The opening sheet balances by itself: 1,000,000 in cash against 1,000,000 of
                    // capital.
                    typeDeclarationPageEditors(blue, "blue-balance.opening.assets-cash", "1000000");
                    typeDeclarationPageEditors(blue, "blue-balance.opening-capital", "1000000");
                    typeDeclarationPageEditors(blue, "blue-balance.closing-capital", "1000000");
                    // Closing cash must exceed the unchanged capital by exactly the year's result
                    // before the deduction. With a result of 200,000, for example, 1,200,000 in
                    // assets stands against 1,000,000 of capital plus 200,000. The amount is
                    // computed because the result comes from the test's ledger and not from this
                    // test.
                    typeDeclarationPageEditors(blue, "blue-balance.closing.assets-cash",
                         std::to_string(1000000 + beforeDeduction).c_str());
                    child<QPushButton>(blue, "blue-save")->click();
                    QApplication::processEvents();
                    // A dialog that is still open after the save click has refused the settings.
                    // Its error text is kept for the message of the wait below, and the dialog is
                    // closed so that the test can go on and fail there.
                    if (blue.isVisible()) {
                        blueError = child<QLabel>(blue, "blue-error")->text();
                        blue.reject();
                    }
                },
                &questionnaire);
            typeDeclarationPageEditors(questionnaire, "profile-name", "Sato Ana");
            typeDeclarationPageEditors(questionnaire, "profile-name_kana", "サトウ アナ");
            typeDeclarationPageEditors(questionnaire, "profile-birth", "19850704");
            typeDeclarationPageEditors(questionnaire, "profile-occupation", "整備士");
            // The postal code's prefecture fills the blank address; the
            // rest of the address is typed after it.
            typeDeclarationPageEditors(questionnaire, "profile-postal_code", "1020083");
            auto* address = child<QLineEdit>(questionnaire, "profile-address");
            EXPECT_EQ(address->text().toStdString(), "東京都");
            typeDeclarationPageEditors(questionnaire, "profile-address", "東京都千代田区麹町1-1");
            // The copies come after the full address is typed, because each button takes what the
            // address field holds at that moment. Clicked earlier, they would have copied the
            // prefecture alone.
            child<QPushButton>(questionnaire, "copy-address-business_address")->click();
            child<QPushButton>(questionnaire, "copy-address-jan1_address")->click();
            typeDeclarationPageEditors(questionnaire, "profile-activity_from", "20260101");
            typeDeclarationPageEditors(questionnaire, "profile-activity_to", "20261231");
            typeDeclarationPageEditors(questionnaire, "profile-filing_date", "20270216");
            typeDeclarationPageEditors(questionnaire, "profile-tel1", "052");
            typeDeclarationPageEditors(questionnaire, "profile-tel2", "123");
            typeDeclarationPageEditors(questionnaire, "profile-tel3", "4567");
            // The office is chosen from the list its code proposes.
            auto* code = child<QLineEdit>(questionnaire, "profile-office_code");
            // Focus and single key presses are used here in place of the typing helper, so that
            // the list of offices is proposed as it is for a user at the keyboard.
            code->setFocus();
            QTest::keyClicks(code, "01101");
            TaxOfficeField* office = nullptr;
            // The dialog may hold more than one office field, so the right one is found by the
            // line edit it is attached to.
            for (TaxOfficeField* field : questionnaire.findChildren<TaxOfficeField*>())
                if (field->field() == code) office = field;
            ASSERT_NE(office, nullptr);
            // The complete code leaves a single office to choose, so one press of Down below is
            // enough to reach it.
            ASSERT_EQ(office->optionCodes(), QStringList{"01101"});
            // The keys go to the completer's popup, not to the line edit: Down moves to the first
            // entry and Return takes it. Taking it also fills in the office's name, which nobody
            // typed.
            QTest::keyClick(office->completer()->popup(), Qt::Key_Down);
            QTest::keyClick(office->completer()->popup(), Qt::Key_Return);
            EXPECT_EQ(child<QLineEdit>(questionnaire, "profile-office_name")->text().toStdString(), "麹町");
            // Zero is an answer and blank is not: these amounts must be typed as 0 for the
            // red-mark check below to pass.
            for (const char* amount : {"opening_inventory", "closing_inventory", "household_consumption", "bad_debts",
                                       "prepayments"})
                typeDeclarationPageEditors(questionnaire, std::string("profile-") + amount, "0");
            // A click, unlike setChecked, also emits clicked, as a user's choice would. The note
            // on the regime has to appear as a result.
            child<QRadioButton>(questionnaire, "regime-aoiro")->click();
            EXPECT_TRUE(child<QLabel>(questionnaire, "regime-aoiro-note")->isVisibleTo(&questionnaire));
            child<QCheckBox>(questionnaire, "scope")->setChecked(true);
            // Every field answered: none left marked red.
            for (QLineEdit* field : questionnaire.findChildren<QLineEdit*>(QRegularExpression("^profile-")))
                EXPECT_FALSE(field->property("redMark").toBool()) << field->objectName().toStdString();
            child<QPushButton>(questionnaire, "questionnaire-save")->click();
        },
        [&] { find<QPushButton>("declarant-edit")->click(); });
    // Idle alone is not enough to wait for: the page may be idle between the questionnaire's save
    // and that of the settings. Waiting for the "aoiro" object as well makes sure that the second
    // save is in the draft.
    ASSERT_TRUE(waitUntil([&] {
        return page.idle() && core::valueAt(extensionsOf(page.state().draft()), "aoiro").is_object();
    })) << blueError.toStdString();
    // The streamed message is evaluated only when the assertion fails, so the error text is never
    // dereferenced while it is absent.
    ASSERT_FALSE(page.state().errorText()) << *page.state().errorText();
    // Guards the balance arithmetic above: a result of 0 would also be what an unreadable label
    // gives, and the sheet would then balance without proving anything.
    EXPECT_GT(beforeDeduction, 0) << "the side business earns";

    // What the page shows.
    EXPECT_EQ(find<QLabel>("declarant-name")->text().toStdString(), "Sato Ana");
    EXPECT_EQ(find<QLabel>("declarant-address")->text().toStdString(), "東京都千代田区麹町1-1");
    auto* regime = find<WrappingButton>("declaration-regime");
    ASSERT_NE(regime, nullptr);
    EXPECT_EQ(regime->wrappedText().toStdString(),
              "Regime da Declaração: Aoiro (Azul — 10万 / 55万 / 65万)\n"
              "Dedução escolhida: ¥650.000 — toque para alterar ou voltar para Shiroiro.");
    EXPECT_TRUE(find<QLabel>("declaration-year-line")->text().endsWith("青色申告"));
    EXPECT_NE(find<QPushButton>("add-rent"), nullptr) << "the business part is shown";

    // What is stored.
    const Json draft = stored();
    const Json& input = draft["input"];
    // The whole input is compared first, so the single checks that follow hold for the page's
    // draft as well as for the stored one.
    EXPECT_EQ(input, page.state().draft()["input"]);
    EXPECT_EQ(input["declaration_kind"], "business");
    EXPECT_EQ(input["identity"]["name"], "Sato Ana");
    EXPECT_EQ(input["identity"]["office_code"], "01101");
    EXPECT_EQ(input["identity"]["office_name"], "麹町");
    // The questionnaire got bare digits; the draft holds the formatted values, "19850704" as
    // 1985-07-04 and "1020083" as 102-0083.
    EXPECT_EQ(input["profile"]["birth"], "1985-07-04");
    EXPECT_EQ(input["profile"]["postal_code"], "102-0083");
    EXPECT_EQ(input["profile"]["jan1_address"], "東京都千代田区麹町1-1");
    EXPECT_EQ(input["profile"]["phone"], (Json{{"tel1", "052"}, {"tel2", "123"}, {"tel3", "4567"}}));
    EXPECT_EQ(input["business"]["opening_inventory"], 0);
    const Json& aoiro = input["extra"]["extensions2026"]["aoiro"];
    EXPECT_EQ(aoiro["deduction"], 650000);
    EXPECT_EQ(aoiro["electronic_route"], "etax");
    // These two flags stand at the top of the draft, beside "input", so the comparison of the
    // inputs above does not cover them.
    EXPECT_EQ(draft["scope_confirmed"], true);
    EXPECT_EQ(draft["has_stock"], false);
}

// A new row of each kind opened with its fields marked: each marked field is
// red until typed, and the concluded row lands in the stored draft.
TEST_F(PageEditorsTest, ARowOfEachKindIsConcludedOnceItsRedMarksAreCleared) {
    // One kind of row and how to fill it. The keys in "typed" double as the fields to be marked
    // red, while "choices" are set by their data and carry no mark. "expected" lists only some of
    // the stored fields, so ids and defaults added on saving do not matter.
    struct Case {
        const char* kind;
        std::vector<std::pair<std::string, const char*>> typed;
        std::vector<std::pair<const char*, Json>> choices;
        Json expected; // fields of the stored row
    };
    // The expected values show the conversion from typed text: "16980" becomes the number 16980,
    // and "20100228" the date 2010-02-28.
    const std::vector<Case> cases = {
        {"social", {{"issuer", "日本年金機構"}, {"paid", "16980"}}, {{"kind", "国民年金"}},
         {{"issuer", "日本年金機構"}, {"paid", 16980}, {"kind", "国民年金"}}},
        {"life", {{"issuer", "Seguradora Sol"}, {"paid", "60000"}}, {{"kind", "general"}, {"contract_regime", "new"}},
         {{"issuer", "Seguradora Sol"}, {"paid", 60000}}},
        {"earthquake", {{"issuer", "Seguradora Terra"}, {"paid", "12000"}}, {}, {{"paid", 12000}}},
        {"family", {{"name", "Ana"}, {"birth", "20100228"}}, {{"relation", "子"}}, {{"name", "Ana"}, {"birth", "2010-02-28"}}},
        {"medical", {{"patient", "山本 太郎"}, {"provider", "Clínica Azul"}, {"paid", "45000"}, {"compensated", "0"}}, {},
         {{"provider", "Clínica Azul"}, {"paid", 45000}}},
        {"salary", {{"payer", "Loja Lua"}, {"gross", "900000"}, {"tax", "0"}}, {}, {{"payer", "Loja Lua"}, {"gross", 900000}}},
    };
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::vector<std::string> marks;
        for (const auto& [key, text] : c.typed) marks.push_back(key);
        // Counted before the edit because the fixture's draft may already hold rows of this kind;
        // only the growth by one is checked.
        const std::size_t before = rows(c.kind).size();
        whenDialog(
            [&](QDialog& dialog) {
                for (const auto& [key, text] : c.typed) {
                    auto* red = child<QLabel>(dialog, (key + "-red").c_str());
                    if (!red) continue;
                    // isVisibleTo asks whether the mark would show if the dialog did, so the
                    // answer depends on the mark and not on whether the dialog is on screen yet.
                    EXPECT_TRUE(red->isVisibleTo(&dialog)) << key << " is marked";
                    typeDeclarationPageEditors(dialog, key, text);
                    EXPECT_FALSE(red->isVisibleTo(&dialog)) << key << " typed";
                }
                // The choices are made before concluding, since a row with a required choice still
                // open could not be confirmed.
                for (const auto& [key, value] : c.choices) choose(dialog, key, value.get<std::string>().c_str());
                concludeRow(dialog);
            },
            [&] { page.editDeduction(c.kind, std::nullopt, marks); });
        ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
        ASSERT_FALSE(page.state().errorText()) << *page.state().errorText();
        const Json now = rows(c.kind);
        ASSERT_EQ(now.size(), before + 1) << now.dump();
        bool found = false;
        // Looks through all rows of the kind, because the position of the new one is not fixed. A
        // row counts when every expected field matches; a field that is missing from the row makes
        // it fail.
        for (const Json& row : now) {
            bool all = true;
            for (const auto& [key, value] : c.expected.items()) all = all && core::valueAt(row, key) == value;
            found = found || all;
        }
        EXPECT_TRUE(found) << now.dump();
    }
    const Json reread = stored();
    EXPECT_EQ(reread["input"], page.state().draft()["input"]) << "stored, not only shown";
}

// A row the draft cannot hold is not dropped in silence: the page says why
// and the editor opens again with what was typed, until it is mended or
// cancelled; the draft keeps what it had.
TEST_F(PageEditorsTest, ARefusedRowSaysWhyAndComesBackAsTyped) {
    storeDraft(draft_);
    // The negative payment is what the draft cannot take. The other fields are ordinary values, so
    // the refusal can be traced to this one amount.
    const Json typed = {{"patient", "山本 太郎"}, {"provider", "Clínica Azul"}, {"paid", -180000}, {"compensated", 0}};
    // Collects the row handed to the editor at each call: nothing for the new row, then the
    // refused one.
    std::vector<std::optional<Json>> offered;
    DeclarationEditors editors;
    // Stands in for the row editor without opening any dialog, so the only dialog in this test is
    // the page's message. The first call returns the refused row, the second returns nothing,
    // which counts as a cancel and ends the retries.
    editors.fiscalRow = [&](QWidget*, const FiscalRowRequest& request) -> std::optional<Json> {
        offered.push_back(request.row);
        if (offered.size() == 1) return typed;
        return std::nullopt; // the user gives up the second time
    };
    EtaxDeclarationPage& page = open(std::move(editors));
    // A copy and not a reference: it has to keep the old state while the page's draft may change.
    const Json before = page.state().draft();
    std::string title, text;
    whenDialog(
        [&](QDialog& message) {
            title = message.windowTitle().toStdString();
            // If the label is not there, the text stays empty and the comparison below fails, but
            // the message is still closed.
            if (auto* line = message.findChild<QLabel*>("declaration-message-text")) text = line->text().toStdString();
            message.reject();
        },
        [&] { page.editDeduction("medical"); });
    // The page could be idle before the editor has been offered the row again, so the second offer
    // is awaited too.
    ASSERT_TRUE(waitUntil([&] { return page.idle() && offered.size() == 2; }, 10000));
    EXPECT_EQ(title, "Não foi possível salvar o item");
    EXPECT_EQ(text, "Valor médico desconhecido.");
    EXPECT_FALSE(offered[0]);
    ASSERT_TRUE(offered[1]);
    EXPECT_EQ(*offered[1], typed);
    EXPECT_EQ(page.state().draft(), before);
}

// The draft starts with a spouse, and a second one is entered through the real row editor. The
// refusal has to reach the user as a message, with both the page's draft and the stored input left
// as they were.
TEST_F(PageEditorsTest, ASecondSpouseIsRefusedAndNothingIsSaved) {
    draft_["input"]["details"]["spouse"] = {{"id", "F-KEIKO"}, {"name", "Keiko"}, {"relation", "配偶者"},
                                            {"birth", "1982-03-01"}, {"income", 0}, {"resident", true}};
    draft_["input"]["details"]["spouse_applicable"] = true;
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    const Json before = page.state().draft();
    std::string message;
    whenDialog(
        [&](QDialog& dialog) {
            onNextDialog(
                [&](QDialog& shown) {
                    // This handler is registered before the row is concluded, because the message
                    // is a consequence of that click and would otherwise find nobody to close it.
                    if (auto* text = shown.findChild<QLabel*>("declaration-message-text"))
                        message = text->text().toStdString();
                    shown.reject();
                },
                &dialog);
            // Name and birth differ from Keiko's, so the relation is what clashes, not a repeated
            // person.
            typeDeclarationPageEditors(dialog, "name", "Outra");
            typeDeclarationPageEditors(dialog, "birth", "19850101");
            choose(dialog, "relation", "配偶者");
            concludeRow(dialog);
        },
        [&] { page.editDeduction("family"); });
    // Waiting for the message first matters: a page that has not begun to save is idle as well.
    ASSERT_TRUE(waitUntil([&] { return !message.empty() && page.idle(); }));
    EXPECT_EQ(message, "Já existe um cônjuge. Edite o cadastro existente.");
    EXPECT_EQ(page.state().draft(), before);
    EXPECT_EQ(stored()["input"], before["input"]);
}

// The family rows are placed by income around 620,000 yen and by age at the
// end of the year: spouse or special spouse, special relatives (19 to 22),
// dependents (16 and over; one born on 1 January of 2011 is 16 already) and
// children under 16.
TEST_F(PageEditorsTest, FamilyRowsArePlacedAcrossTheIncomeLimitAndTheAgeBands) {
    auto member = [](const char* id, const char* name, const char* relation, const char* birth, std::int64_t income) {
        return Json{{"id", id},         {"name", name},     {"relation", relation},
                    {"birth", birth},   {"income", income}, {"resident", true}};
    };
    Json& details = draft_["input"]["details"];
    // Everyone starts on the near side of a limit. Keiko and Ren earn 600,000, under the 620,000
    // line. Ren, born in June 2006, is 20 at the end of 2026 and so within 19 to 22. Mio and Sora
    // are born one day apart, on either side of the age of 16.
    details["spouse"] = member("F1", "Keiko", "配偶者", "1982-03-01", 600000);
    details["spouse_applicable"] = true;
    details["dependents"] = Json::array({member("F2", "Ren", "子", "2006-06-01", 600000),
                                         member("F3", "Mio", "子", "2011-01-01", 0)});
    draft_["input"]["extra"]["under16"] = Json::array({member("F4", "Sora", "子", "2011-01-02", 0)});
    storeDraft(draft_);
    open(declarationEditors());
    // A place in the draft may hold a list of people, a single person or nothing. All three become
    // a list of names, empty for nothing, so each can be compared with a step's expectation in the
    // same way.
    auto names = [&](const Json& list) {
        std::vector<std::string> found;
        if (list.is_array())
            for (const Json& row : list) found.push_back(row["name"].get<std::string>());
        if (list.is_object()) found.push_back(list["name"].get<std::string>());
        return found;
    };
    // One income edit and where everyone must be afterwards. The steps build on each other, so
    // each row also repeats the effect of the earlier ones: Keiko remains a special spouse after
    // her second edit.
    struct Step {
        const char* name;
        const char* income;
        std::vector<std::string> spouse, specialSpouse, specialRelatives, dependents, under16;
    };
    // The limit itself still counts as inside: 620,000 leaves Keiko and Ren where they were, while
    // 620,001 moves each to the special place. Mio at 900,000 stays among the dependents, since at
    // 16 she is below the 19 to 22 band of the special relatives.
    for (const Step& step : std::vector<Step>{
             {"Keiko", "620000", {"Keiko"}, {}, {}, {"Ren", "Mio"}, {"Sora"}},
             {"Keiko", "620001", {}, {"Keiko"}, {}, {"Ren", "Mio"}, {"Sora"}},
             {"Ren", "620000", {}, {"Keiko"}, {}, {"Ren", "Mio"}, {"Sora"}},
             {"Ren", "620001", {}, {"Keiko"}, {"Ren"}, {"Mio"}, {"Sora"}},
             {"Mio", "900000", {}, {"Keiko"}, {"Ren"}, {"Mio"}, {"Sora"}},
         }) {
        SCOPED_TRACE(std::string(step.name) + " " + step.income);
        editIncome(step.name, step.income);
        // Fetched again in each round, because a save may replace the draft and a reference from
        // an earlier step could then be stale.
        const Json& input = page_->state().draft()["input"];
        EXPECT_EQ(names(input["details"]["spouse"]), step.spouse);
        EXPECT_EQ(names(input["extra"]["special_spouse"]), step.specialSpouse);
        EXPECT_EQ(names(input["extra"]["special_relatives"]), step.specialRelatives);
        EXPECT_EQ(names(input["details"]["dependents"]), step.dependents);
        EXPECT_EQ(names(input["extra"]["under16"]), step.under16);
    }
    EXPECT_EQ(stored()["input"], page_->state().draft()["input"]);
}

// Sixteen groups of receipts stay inside the return; the seventeenth asks
// for the separate statement's paper procedure, and only a confirmation
// saves it.
TEST_F(PageEditorsTest, ASeventeenthMedicalGroupAsksForTheSeparateStatement) {
    Json receipts = Json::array();
    // One patient with sixteen different providers gives sixteen groups, the most that fit inside
    // the return. The row added below brings a seventeenth provider.
    for (int i = 1; i <= 16; ++i)
        receipts.push_back({{"id", "M" + std::to_string(i)}, {"patient", "山本 太郎"},
                            {"provider", "Clínica " + std::to_string(i)}, {"paid", 20000}, {"compensated", 0}});
    draft_["input"]["extra"]["medical_applicable"] = true;
    draft_["input"]["extra"]["medical"] = {{"receipts", receipts}, {"detail_mode", "embedded"}};
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    const Json before = page.state().draft();
    // The order matters. Going back has to leave sixteen groups, so that the second round, with
    // the same row, crosses the limit again; confirming first would leave seventeen already
    // stored.
    for (const char* answer : {"medical-presentation-back", "medical-presentation-confirm"}) {
        SCOPED_TRACE(answer);
        bool asked = false;
        whenDialog(
            [&](QDialog& dialog) {
                onNextDialog(
                    [&](QDialog& question) {
                        // Records that the dialog was the expected question and not some other
                        // message. With another dialog the flag stays false and the wait below
                        // fails.
                        asked = question.objectName() == "medical-presentation";
                        if (std::string(answer) == "medical-presentation-confirm") {
                            child<QPushButton>(question, answer)->click();
                        } else {
                            // Going back is played by rejecting the dialog, as closing it would,
                            // and not by clicking a button.
                            question.reject();
                        }
                    },
                    &dialog);
                typeDeclarationPageEditors(dialog, "patient", "山本 太郎");
                typeDeclarationPageEditors(dialog, "provider", "Clínica 17");
                typeDeclarationPageEditors(dialog, "paid", "20000");
                typeDeclarationPageEditors(dialog, "compensated", "0");
                concludeRow(dialog);
            },
            [&] { page.editDeduction("medical"); });
        ASSERT_TRUE(waitUntil([&] { return asked && page.idle(); }));
        if (std::string(answer) == "medical-presentation-back") {
            EXPECT_EQ(page.state().draft(), before);
        }
    }
    const Json& medical = page.state().draft()["input"]["extra"]["medical"];
    // Sixteen and one: the row of the first round was not kept. Confirming also changed the mode
    // from "embedded" to "separate_statement".
    EXPECT_EQ(medical["receipts"].size(), 17u);
    EXPECT_EQ(medical["detail_mode"], "separate_statement");
    EXPECT_EQ(medical["presentation"]["mode"], "paper_separate");
    EXPECT_EQ(stored()["input"]["extra"]["medical"], medical);
}

// A rent is entered with one payment and half of it for business. Its totals are not typed: the
// saved row has to carry a rent and a deductible amount worked out from the payment and the
// percentage.
TEST_F(PageEditorsTest, ARentRowWithPaymentsIsAddedFromThePagesBusinessPart) {
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    auto* add = find<QPushButton>("add-rent");
    ASSERT_NE(add, nullptr);
    whenDialog(
        [](QDialog& dialog) {
            typeDeclarationPageEditors(dialog, "payee", "Tanaka");
            typeDeclarationPageEditors(dialog, "property", "Loja");
            typeDeclarationPageEditors(dialog, "business_percent", "50");
            typeDeclarationPageEditors(dialog, "date", "20260131");
            typeDeclarationPageEditors(dialog, "payment_amount", "60001");
            concludeRow(dialog);
        },
        [&] { add->click(); });
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    ASSERT_FALSE(page.state().errorText());
    const Json& rents = page.state().draft()["input"]["profile"]["rents"];
    ASSERT_EQ(rents.size(), 1u) << rents.dump();
    EXPECT_EQ(rents[0]["rent"], 60001);
    // Half of 60,001 is 30,000.5, and the fraction of a yen is dropped. The odd amount is chosen
    // so that rounding up would show as 30,001.
    EXPECT_EQ(rents[0]["deductible"], 30000);
    EXPECT_EQ(rents[0]["payments"][0]["date"], "2026-01-31");
    EXPECT_EQ(stored()["input"]["profile"]["rents"], rents);
}

// The names the draft holds are offered while typing in the page's row
// editors, and leave with the page.
TEST_F(PageEditorsTest, TheDraftsNamesAreSuggestedInItsEditors) {
    // This earlier rent is where the suggested name comes from: the payee typed below must be
    // found through the draft.
    draft_["input"]["profile"]["rents"] = Json::array({{{"payee", "Kagurazaka Imóveis"}, {"property", "Loja"}}});
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    // A weak pointer, so that the test does not itself keep the suggestions alive and spoil the
    // last check.
    const std::weak_ptr<NameSuggestions> names = page.nameSuggestions();
    QStringList offered;
    whenDialog(
        [&](QDialog& dialog) {
            auto* payee = child<QLineEdit>(dialog, "payee");
            if (!payee) return;
            payee->setFocus();
            // Lower-case letters must find "Kagurazaka Imóveis", so the match does not depend on
            // case. Real key presses are sent, as suggestions are offered during typing.
            QTest::keyClicks(payee, QStringLiteral("kagu"));
            if (auto* suggest = payee->findChild<SuggestField*>()) offered = suggest->options();
            dialog.reject();
        },
        [&] { find<QPushButton>("add-rent")->click(); });
    ASSERT_TRUE(waitUntil([&] { return page.idle(); }));
    EXPECT_EQ(offered, QStringList{"Kagurazaka Imóveis"});
    // Destroying the page must release the last owner of the names. The reference to the page is
    // dangling from here on and must not be used.
    page_.reset();
    EXPECT_TRUE(names.expired());
}

// The pending item of the second of two rents opens that contract with its
// missing field marked, not the information card.
TEST_F(PageEditorsTest, ARentsPendingItemOpensItsOwnContract) {
    const Json complete = {{"payee", "Tanaka"}, {"address", "東京都港区1-1"}, {"property", "Loja"},
                           {"business_percent", 50}, {"rent", 60000}, {"deductible", 30000},
                           {"payments", Json::array({{{"date", "2026-01-31"}, {"amount", 60000}}})}};
    // Differs from the complete rent in the payee, which tells the two apart, and in the empty
    // address, which is the missing field.
    Json incomplete = complete;
    incomplete["payee"] = "Sato";
    incomplete["address"] = "";
    // The incomplete rent is deliberately second: opening the first contract by mistake would show
    // "Tanaka" and fail the check on the payee.
    draft_["input"]["profile"]["rents"] = Json::array({complete, incomplete});
    storeDraft(draft_);
    EtaxDeclarationPage& page = open(declarationEditors());
    ASSERT_NE(find<QWidget>("attention-card"), nullptr);
    std::string payee;
    bool addressMarked = false;
    const int before = page.state().informationCounter();
    whenDialog(
        [&](QDialog& pending) {
            QPushButton* open = nullptr;
            for (QPushButton* button : pending.findChildren<QPushButton*>()) {
                // The rows' items come before the rents' total.
                if (!open && button->objectName().startsWith("pending-open-rents")) open = button;
            }
            ASSERT_NE(open, nullptr);
            // Registered before the click that opens the contract. The handler notes who is shown
            // and whether the address is marked, then cancels so that nothing is saved.
            onNextDialog([&](QDialog& row) {
                if (auto* field = row.findChild<QLineEdit*>("payee")) payee = field->text().toStdString();
                if (auto* red = row.findChild<QLabel*>("address-red")) addressMarked = red->isVisibleTo(&row);
                row.reject();
                // Closing the contract may bring up a further dialog, which is cancelled too so
                // that the test does not wait on it.
                onNextDialog([](QDialog& again) { again.reject(); });
            }, &pending);
            open->click();
        },
        [&] { find<QPushButton>("pending-action")->click(); });
    // The payee is set only when the contract was really opened, so waiting for it keeps an idle
    // page from ending the wait too early.
    ASSERT_TRUE(waitUntil([&] { return !payee.empty() && page.idle(); }));
    EXPECT_EQ(payee, "Sato");
    EXPECT_TRUE(addressMarked);
    EXPECT_EQ(page.state().informationCounter(), before) << "the information card was not opened instead";
}

} // namespace
} // namespace app
