/*
 * Drives the declaration's row dialog, questionnaire, regime editor and section views as real Qt
 * widgets, found by object name, and checks what they show and the JSON they leave behind. A call
 * that opens a dialog returns only once the dialog is closed, so a test first registers a handler
 * with onNextDialog and then makes the call; the handler does the typing and clicking and ends by
 * closing the dialog. Row tests read the row that fiscalRow returns, and page tests pass
 * FakePage's callbacks and then look at its draft, saves and messages. Language and clock are
 * fixed by the fixture, so texts and ids can be compared exactly.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QToolButton>

#include "app/declaration/ui/declaration_editor_host.h"
#include "app/declaration/ui/declaration_sections_view.h"
#include "app/declaration/ui/fiscal_row_dialog.h"
#include "app/declaration/ui/questionnaire_dialog.h"
#include "app/declaration/ui/section_editors.h"
#include "app/i18n/app_language.h"
#include "support/dialogs.h"
#include "support/layout_misfits.h"
#include "support/qt_app.h"
#include "support/typing.h"

namespace app {
namespace {

using core::Json;

// The page as the editors see it: a draft in memory that a save replaces.
struct FakePage {
    // Starts as an empty object rather than null; tests that need content assign a whole draft
    // before they open anything.
    Json draft = Json::object();
    int saves = 0;
    std::vector<std::string> messages;
    std::vector<std::pair<std::string, std::optional<std::size_t>>> deductions;
    std::unique_ptr<QWidget> parent = std::make_unique<QWidget>();

    // The callbacks hold a pointer to this page, so the page must stay in place and outlive the
    // views and dialogs built from the host.
    DeclarationEditorHost host() {
        DeclarationEditorHost host;
        host.parent = parent.get();
        // Returns a copy, so an editor can change what it gets without touching the page until it
        // calls save.
        host.draft = [this] { return draft; };
        // The draft is replaced before the continuation runs, so code that reads the page again
        // from there sees the saved state. The save reports success each time; a failed one is not
        // played here.
        host.save = [this](Json copy, std::function<void(bool)> after) {
            draft = std::move(copy);
            ++saves;
            if (after) after(true);
        };
        host.message = [this](const std::string& title, const std::string& text) { messages.push_back(title + "|" + text); };
        // Only records the request instead of opening an editor: the index is the row to edit, and
        // nullopt asks for a new row. The list of marks is dropped.
        host.editDeduction = [this](const std::string& kind, std::optional<std::size_t> index,
                                    const std::vector<std::string>&) { deductions.emplace_back(kind, index); };
        return host;
    }
};

class EditorsTest : public ::testing::Test {
protected:
    // The application object has to exist before a widget is made, and the expected texts below
    // are Portuguese, so the language is chosen before each test.
    void SetUp() override {
        qtApp();
        AppLanguage::select("pt");
    }
    // Some tests switch to Japanese, and the choice is not tied to the fixture object; this puts
    // it back even when a test stops early on a failed assertion.
    void TearDown() override { AppLanguage::select("pt"); }
    // Fixed so that new ids are predictable: a row made at this value gets the id
    // "R1780000000000000".
    std::int64_t now = 1'780'000'000'000'000;
    // Reads now at the time of each call through the captured fixture, so a test could move the
    // clock after construction.
    RecordIdClock ids{[this] { return now; }};
};

// Runs the event loop until the condition holds, for at most 500 turns. The limit counts turns,
// not time: processEvents returns early when nothing is pending, and 10 ms is only the cap of one
// turn. The condition is asked once more at the end, so it must bear being called repeatedly, and
// a timeout comes back as false.
template <class Condition>
bool waitFor(Condition condition) {
    for (int turn = 0; turn < 500 && !condition(); ++turn) QApplication::processEvents(QEventLoop::AllEvents, 10);
    return condition();
}

// Types as a user does: through the input method, so the field's
// formatters run.
void type(QDialog& dialog, const char* name, const char* text) {
    // When the lookup gives null nothing is typed, and the test's later expectations show the
    // difference. The text is decoded as UTF-8 because the literals hold Japanese and accented
    // characters.
    if (auto* field = child<QLineEdit>(dialog, name)) commitThroughInputMethod(field, QString::fromUtf8(text));
}

// The row opens with the issuer and the confirmation marked as missing. Each one that is answered
// drops out of the sentence under the fields, and "Concluir" is enabled only when the sentence is
// gone.
TEST_F(EditorsTest, ASocialRowIsConcludedOnceItsRedMarksAreCleared) {
    onNextDialog([](QDialog& dialog) {
        auto* missing = child<QLabel>(dialog, "fiscal-row-missing");
        auto* conclude = child<QPushButton>(dialog, "fiscal-row-conclude");
        EXPECT_EQ(missing->text().toStdString(), "Informe o emissor do comprovante e marque a confirmação acima");
        EXPECT_TRUE(child<QLabel>(dialog, "issuer-red")->isVisibleTo(&dialog));
        EXPECT_FALSE(conclude->isEnabled());
        auto* kind = child<QComboBox>(dialog, "kind");
        // Picks the choice by its stored value, so the test depends neither on the order of the
        // list nor on its label. A value not in the list would give index -1 and clear the
        // selection.
        kind->setCurrentIndex(kind->findData("国民年金"));
        // The chips follow the kind: the pension service alone.
        EXPECT_EQ(dialog.findChild<QPushButton*>("issuer-suggestion-市区町村"), nullptr);
        // A click on the suggestion counts as filling in the issuer: its red mark goes, and the
        // sentence shrinks from two demands to the confirmation alone.
        child<QPushButton>(dialog, "issuer-suggestion-日本年金機構")->click();
        EXPECT_FALSE(child<QLabel>(dialog, "issuer-red")->isVisibleTo(&dialog));
        EXPECT_EQ(missing->text().toStdString(), "Marque a confirmação acima");
        // Typed in full-width digits as a Japanese input method delivers them; the row must end up
        // with the plain number 16980.
        type(dialog, "paid", "１６９８０");
        child<QCheckBox>(dialog, "fiscal-row-confirm")->setChecked(true);
        EXPECT_TRUE(missing->isHidden());
        ASSERT_TRUE(conclude->isEnabled());
        conclude->click();
    });
    QWidget parent;
    const auto row = fiscalRow(&parent, "social", nullptr, {"issuer", "confirm"}, {}, ids);
    // Stops here when the dialog gave no row, since the lines below dereference the optional.
    ASSERT_TRUE(row);
    EXPECT_EQ((*row)["id"], "R1780000000000000");
    EXPECT_EQ((*row)["issuer"], "日本年金機構");
    EXPECT_EQ((*row)["kind"], "国民年金");
    EXPECT_EQ((*row)["paid"], 16980) << "full-width digits typed through an input method";
    // The test never touches this answer, so the row must carry an explicit false and not leave
    // the key out.
    EXPECT_EQ((*row)["paid_via_gensen"], false);
}

// The sentence of missing things names one at a time here: first the paper presentation, which a
// relative living abroad needs, then the birth date. The confirmation alone therefore does not
// enable "Concluir".
TEST_F(EditorsTest, AFamilyRowWaitsForAValidBirthAndItsPaperPresentation) {
    // Has no birth date and is not resident, which are the two gaps the handler fills.
    const Json row = {{"id", "F1"}, {"name", "Ana"}, {"relation", "子"}, {"resident", false}, {"income", 0}};
    onNextDialog([](QDialog& dialog) {
        auto* missing = child<QLabel>(dialog, "fiscal-row-missing");
        auto* conclude = child<QPushButton>(dialog, "fiscal-row-conclude");
        child<QCheckBox>(dialog, "fiscal-row-confirm")->setChecked(true);
        EXPECT_EQ(missing->text().toStdString(), "Falta preencher: apresentação em papel dos comprovantes do exterior");
        child<QCheckBox>(dialog, "paper-presentation")->setChecked(true);
        EXPECT_EQ(missing->text().toStdString(), "Informe a data de nascimento do familiar no formato AAAA-MM-DD.");
        // Formatting and checking are separate steps: the digits get their hyphens as "2010-02-30"
        // even though no such day exists, and only the check keeps the button off. Two days
        // earlier, "2010-02-28", passes.
        type(dialog, "birth", "20100230");
        EXPECT_EQ(child<QLineEdit>(dialog, "birth")->text().toStdString(), "2010-02-30");
        EXPECT_FALSE(conclude->isEnabled()) << "30 February is no birth date";
        type(dialog, "birth", "20100228");
        EXPECT_EQ(child<QLineEdit>(dialog, "birth")->text().toStdString(), "2010-02-28");
        ASSERT_TRUE(conclude->isEnabled());
        conclude->click();
    });
    QWidget parent;
    const auto saved = fiscalRow(&parent, "family", &row, {"paper"}, {}, ids);
    ASSERT_TRUE(saved);
    EXPECT_EQ((*saved)["birth"], "2010-02-28");
    EXPECT_EQ((*saved)["paper_presentation_confirmed"], true);
    // The row was opened with this answer and it was not changed, so editing must hand it back as
    // it was.
    EXPECT_EQ((*saved)["resident"], false);
}

// Each box the row's answers call for shows, and only then: a family
// member's cohabiting box for a special disability, the employer's papers
// and the paper presentation abroad; a salary slip's earlier employments
// once the slip says it includes them.
TEST_F(EditorsTest, TheRowEditorShowsTheBoxesItsAnswersCallFor) {
    const Json member = {{"id", "F1"}, {"name", "Ana"}, {"relation", "子"}, {"resident", false}, {"income", 0}};
    // Set at the end of the handler and checked after the call. Without it, a handler that never
    // ran would leave its expectations unasked and the test would still pass.
    bool walked = false;
    onNextDialog([&](QDialog& dialog) {
        // isVisibleTo asks whether the widget would show if the dialog did, so hidden parents
        // inside the dialog count, while the state of the dialog's own window does not.
        const auto shown = [&](const char* name) { return child<QWidget>(dialog, name)->isVisibleTo(&dialog); };
        EXPECT_FALSE(shown("cohabiting-special"));
        auto* disability = child<QComboBox>(dialog, "disability_kind");
        disability->setCurrentIndex(disability->findData("special"));
        EXPECT_TRUE(shown("cohabiting-special"));
        // Going back to an ordinary disability must hide the box again, so visibility follows the
        // current choice and not the first one made.
        disability->setCurrentIndex(disability->findData("ordinary"));
        EXPECT_FALSE(shown("cohabiting-special"));
        EXPECT_TRUE(shown("already-employer-presented"));
        EXPECT_TRUE(shown("paper-red"));
        // Papers already given to the employer make the red mark for the paper presentation
        // unnecessary.
        child<QCheckBox>(dialog, "already-employer-presented")->setChecked(true);
        EXPECT_FALSE(shown("paper-red"));
        // Cleared again before residency changes; otherwise the red mark would already be hidden
        // and the next step would not show that residency hides it by itself.
        child<QCheckBox>(dialog, "already-employer-presented")->setChecked(false);
        child<QCheckBox>(dialog, "resident")->setChecked(true);
        EXPECT_FALSE(shown("already-employer-presented"));
        EXPECT_FALSE(shown("paper-red"));
        walked = true;
        child<QPushButton>(dialog, "fiscal-row-cancel")->click();
    });
    QWidget parent;
    // Cancel returns an empty optional, though answers were changed in the dialog.
    EXPECT_FALSE(fiscalRow(&parent, "family", &member, {}, {}, ids));
    EXPECT_TRUE(walked);

    FiscalRowOptions options;
    // One gross is a number and the other a string, because both forms must be readable in the
    // label: 1'200'000 shows as "¥1200000" and "800000" as "¥800000", without separators.
    options.previousCandidates = {Json{{"id", "S0"}, {"payer", "Fábrica Norte"}, {"gross", 1'200'000}},
                                  Json{{"id", "S1"}, {"payer", "Loja Sul"}, {"gross", "800000"}}};
    // Reset for the second dialog, or the value left by the first would hide a handler that did
    // not run.
    walked = false;
    onNextDialog([&](QDialog& dialog) {
        auto* earlier = child<QCheckBox>(dialog, "previous-S1");
        EXPECT_EQ(earlier->text().toStdString(), "Loja Sul · ¥800000");
        EXPECT_EQ(child<QCheckBox>(dialog, "previous-S0")->text().toStdString(), "Fábrica Norte · ¥1200000");
        // The box already exists with its text at this point; it is only hidden until the slip is
        // said to include earlier employments.
        EXPECT_FALSE(earlier->isVisibleTo(&dialog));
        child<QCheckBox>(dialog, "includes-previous")->setChecked(true);
        EXPECT_TRUE(earlier->isVisibleTo(&dialog));
        earlier->setChecked(true);
        walked = true;
        child<QPushButton>(dialog, "fiscal-row-cancel")->click();
    });
    EXPECT_FALSE(fiscalRow(&parent, "salary", nullptr, {}, options, ids));
    EXPECT_TRUE(walked);
}

// A medical amount the row cannot hold is refused under its field before any
// save: "Concluir" stays off, and nothing is lost on the way.
TEST_F(EditorsTest, AMedicalRowRefusesANegativeAmountInTheField) {
    onNextDialog([](QDialog& dialog) {
        auto* conclude = child<QPushButton>(dialog, "fiscal-row-conclude");
        // The confirmation and the other fields are filled first, so that from here on the amounts
        // alone decide whether the button is enabled.
        child<QCheckBox>(dialog, "fiscal-row-confirm")->setChecked(true);
        type(dialog, "patient", "Ana");
        type(dialog, "provider", "Clínica");
        type(dialog, "compensated", "0");
        // Set directly, without the input method and the formatting that type() goes through, so
        // the minus sign reaches the field's check as it stands.
        child<QLineEdit>(dialog, "paid")->setText("-180000");
        EXPECT_FALSE(conclude->isEnabled()) << "a negative amount paid";
        auto* red = child<QLabel>(dialog, "paid-red");
        EXPECT_FALSE(red->isHidden());
        EXPECT_EQ(red->text().toStdString(), "Informe um valor de zero ou mais.");
        child<QLineEdit>(dialog, "paid")->setText("180000");
        // The two amounts are checked against each other: 200000 back on 180000 paid is refused,
        // and the message sits under the reimbursement, not under the amount paid.
        child<QLineEdit>(dialog, "compensated")->setText("200000");
        EXPECT_FALSE(conclude->isEnabled()) << "reimbursed above what was paid";
        EXPECT_EQ(child<QLabel>(dialog, "compensated-red")->text().toStdString(),
                  "O reembolso não pode passar do valor pago.");
        // Zero is a valid reimbursement. With 180000 paid and 0 returned neither rule is broken,
        // so the earlier red text is hidden and the button comes on.
        child<QLineEdit>(dialog, "compensated")->setText("0");
        EXPECT_TRUE(red->isHidden());
        ASSERT_TRUE(conclude->isEnabled());
        conclude->click();
    });
    QWidget parent;
    const auto saved = fiscalRow(&parent, "medical", nullptr, {}, {}, ids);
    ASSERT_TRUE(saved);
    // The fields hold text, but the saved row holds numbers.
    EXPECT_EQ((*saved)["paid"], 180000);
    EXPECT_EQ((*saved)["compensated"], 0);
}

// What the return's first sheet cannot hold is refused under its field as it
// is typed, with the field's own reason, and what was typed stays.
TEST_F(EditorsTest, TheQuestionnaireRefusesWhatTheFormCannotHoldUnderItsField) {
    // One value typed into one field. The key is the end of the field's object name: "birth" leads
    // to "profile-birth" and to its message label "profile-birth-help".
    struct Case {
        const char* key;
        const char* typed;
        const char* shown; // under the field; none: nothing
    };
    // Refused and accepted values alternate around each limit. For birth, 2030-01-01 lies after
    // the last date 2008-01-01, and 1985-07-04 lies inside the range. For occupation, "Mecânico
    // autônomo" has 17 characters and is refused, while "Mecânico e ferro" has exactly 16 and
    // passes; its "â" takes two bytes in UTF-8, so the limit counts characters and not bytes.
    const std::vector<Case> cases = {
        {"birth", "20300101", "Esta versão atende nascidos de 1926-12-25 a 2008-01-01"},
        {"birth", "19850704", nullptr},
        {"occupation", "整備士😀", "Há caractere não aceito pelo formulário fiscal"},
        {"occupation", "整備士", nullptr},
        // The form's box shows sixteen characters; one more is refused, and kept.
        {"occupation", "自動車整備士兼中古車販売業の個人事業主", "Use até 16 caracteres: é o que o campo 職業 do formulário mostra"},
        {"occupation", "自動車整備士兼中古車販売業の個人", nullptr},
        {"occupation", "Mecânico de automóveis e vendedor", "Use até 16 caracteres: é o que o campo 職業 do formulário mostra"},
        {"occupation", "Mecânico autônomo", "Use até 16 caracteres: é o que o campo 職業 do formulário mostra"},
        {"occupation", "Mecânico e ferro", nullptr},
        {"address", "東京都千代田区🏠1-1", "Há caractere não aceito pelo formulário fiscal"},
        {"bad_debts", "1.500,00", "Use ienes inteiros, sem vírgulas"},
    };
    // Each case opens a new dialog on an empty draft, so no message or value is carried over from
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + c.typed);
        QString shown, kept;
        bool visible = false;
        onNextDialog([&](QDialog& dialog) {
            const std::string name = std::string("profile-") + c.key;
            type(dialog, name.c_str(), c.typed);
            auto* help = child<QLabel>(dialog, (name + "-help").c_str());
            // The results are copied out while the dialog is open; the expectations after the call
            // work on these copies and touch no widget.
            visible = help->isVisibleTo(&dialog);
            shown = help->text();
            kept = child<QLineEdit>(dialog, name.c_str())->text();
            child<QPushButton>(dialog, "questionnaire-cancel")->click();
        });
        QuestionnaireState state = openQuestionnaire(Json::object(), std::nullopt);
        QWidget parent;
        EXPECT_FALSE(showQuestionnaireDialog(&parent, state, std::nullopt));
        if (c.shown) {
            EXPECT_TRUE(visible);
            EXPECT_EQ(shown.toStdString(), c.shown);
        } else {
            // Accepts a hidden label as well as a visible empty one, because a message line can
            // keep its room while it has nothing to say.
            EXPECT_FALSE(visible && !shown.isEmpty()) << shown.toStdString();
        }
        // Asks only that something is left in the field, not that it equals what was typed: the
        // formatter turns "19850704" into "1985-07-04".
        EXPECT_FALSE(kept.isEmpty());
    }
}

// A message that comes and goes under a field while typing keeps one line of
// room the whole time, so the fields below do not jump under the pointer.
TEST_F(EditorsTest, TheQuestionnairesMessageLinesKeepTheirRoomWhileTyping) {
    bool checked = false;
    onNextDialog([&](QDialog& dialog) {
        auto* help = child<QLabel>(dialog, "profile-birth-help");
        // The height of one text line in the label's own font, so the check holds for whatever
        // font the machine uses.
        const int line = help->fontMetrics().lineSpacing();
        // Walks through the states a user passes while typing: empty, partial, complete but
        // refused, partial again, accepted and empty. The room must be there in each of them.
        for (const char* typed : {"", "2030", "20300101", "1985070", "19850704", ""}) {
            type(dialog, "profile-birth", typed);
            // Lets pending layout and visibility changes take effect before the label is measured.
            QApplication::processEvents();
            EXPECT_TRUE(help->isVisibleTo(&dialog)) << typed;
            EXPECT_GE(help->minimumHeight(), line) << typed;
        }
        // Refused once more after the field was emptied, to show that the label with the reserved
        // room is the one that carries the message.
        type(dialog, "profile-birth", "20300101");
        EXPECT_EQ(help->text().toStdString(), "Esta versão atende nascidos de 1926-12-25 a 2008-01-01");
        checked = true;
        child<QPushButton>(dialog, "questionnaire-cancel")->click();
    });
    QuestionnaireState state = openQuestionnaire(Json::object(), std::nullopt);
    QWidget parent;
    showQuestionnaireDialog(&parent, state, std::nullopt);
    EXPECT_TRUE(checked);
}

// A slip whose printed income after the salary deduction is not what its
// gross gives is warned of while typing; the row still saves as typed.
TEST_F(EditorsTest, ASalarySlipsPrintedIncomeThatDiffersFromItsGrossIsWarnedOf) {
    struct Case {
        const char* printed;
        const char* warning; // none: no warning shown
    };
    // The gross typed below is 5000000, which gives 3560000 after the deduction. The same printed
    // value raises no warning, and neither does a blank one, as there is nothing to compare;
    // 3500000 is 60000 short, and the warning names both amounts.
    const std::vector<Case> cases = {
        {"3560000", nullptr},
        {"", nullptr},
        {"3500000", "O Gensen traz ¥ 3.500.000 após a dedução salarial, mas o salário bruto dá ¥ 3.560.000. "
                    "Confira os dois valores no comprovante."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.printed);
        QString shown;
        bool visible = false;
        onNextDialog([&](QDialog& dialog) {
            type(dialog, "payer", "Loja Lua");
            type(dialog, "gross", "5000000");
            type(dialog, "tax", "0");
            type(dialog, "salary_income_printed", c.printed);
            // A label that is not found leaves visible at false, which counts as no warning.
            if (auto* warning = child<QLabel>(dialog, "salary-income-warning")) {
                visible = warning->isVisibleTo(&dialog);
                shown = warning->text();
            }
            // Closes without a result, so fiscalRow returns an empty optional; this test looks
            // only at the warning.
            dialog.reject();
        });
        QWidget parent;
        EXPECT_FALSE(fiscalRow(&parent, "salary", nullptr, {}, {}, ids));
        EXPECT_EQ(visible, c.warning != nullptr);
        if (c.warning) {
            EXPECT_EQ(shown.toStdString(), c.warning);
        }
    }
}

// Leaving the blue return asks first and says what happens to its section:
// kept, the choice stays blue; confirmed, the return is white.
TEST_F(EditorsTest, LeavingTheBlueReturnAsksFirst) {
    // The aoiro entry in the extensions is what makes openQuestionnaire start with blue set.
    const Json draft = {{"input", {{"declaration_kind", "business"},
                                   {"extra", {{"extensions2026", {{"aoiro", {{"deduction", 650000}}}}}}}}}};
    // Both answers go through the same steps on the same draft, so the button pressed in the
    // question is the only difference.
    for (const char* answer : {"regime-keep-blue", "regime-change-white"}) {
        SCOPED_TRACE(answer);
        std::string title;
        onNextDialog([&](QDialog& dialog) {
            // Registered before the click below, because that click is what brings up the
            // question.
            onNextDialog([&](QDialog& question) {
                title = question.windowTitle().toStdString();
                child<QPushButton>(question, answer)->click();
            }, &dialog);
            child<QRadioButton>(dialog, "regime-shiroiro")->click();
            // Gives the question its turn in the event loop, so that it has been answered before
            // the title is compared and the questionnaire is saved.
            QApplication::processEvents();
            EXPECT_EQ(title, "Mudar para a Declaração Branca?");
            child<QPushButton>(dialog, "questionnaire-save")->click();
        });
        QuestionnaireState state = openQuestionnaire(draft, std::nullopt);
        ASSERT_TRUE(state.blue);
        QWidget parent;
        // Saving returns true for both answers. The outcome is written into state, so blue is read
        // from there and not from the draft.
        EXPECT_TRUE(showQuestionnaireDialog(&parent, state, std::nullopt));
        EXPECT_EQ(state.blue, std::string(answer) == "regime-keep-blue");
    }
}

// A blank amount is still to be answered, so the hint asks for the 0 the
// pending list asks for, instead of saying to leave the field as it is.
TEST_F(EditorsTest, TheOwnUseHintAsksForTheZeroABlankFieldStillNeeds) {
    for (const char* language : {"pt", "ja"}) {
        // Chosen before the questionnaire is opened, so the dialog builds its texts in that
        // language.
        AppLanguage::select(language);
        std::string hint;
        onNextDialog([&](QDialog& dialog) {
            hint = child<QLabel>(dialog, "profile-household_consumption-help")->text().toStdString();
            child<QPushButton>(dialog, "questionnaire-cancel")->click();
        });
        QuestionnaireState state = openQuestionnaire(Json::object(), std::nullopt);
        QWidget parent;
        showQuestionnaireDialog(&parent, state, std::nullopt);
        EXPECT_EQ(hint, std::string(language) == "ja"
                            ? "商品や部品を自分や家族のために使っていなければ0を入力してください。"
                            : "Informe 0 se não retirou produtos ou peças da empresa para uso pessoal/familiar.");
    }
    AppLanguage::select("pt");
}

// Takes the whole way from the page's draft through the dialog to host.save. The second half opens
// the questionnaire again on the saved draft and cancels it, to show that typing alone does not
// reach the page.
TEST_F(EditorsTest, TheQuestionnaireTakesAnEmptyDraftToABlueBusinessReturn) {
    FakePage page;
    onNextDialog([](QDialog& dialog) {
        type(dialog, "profile-name", "Sato Ana");
        type(dialog, "profile-postal_code", "1640001");
        // The address was blank, so the postal code fills in its prefecture without a click.
        EXPECT_EQ(child<QLineEdit>(dialog, "profile-address")->text().toStdString(), "東京都");
        type(dialog, "profile-opening_inventory", "0");
        type(dialog, "profile-closing_inventory", "0");
        EXPECT_FALSE(child<QLabel>(dialog, "regime-aoiro-note")->isVisibleTo(&dialog));
        // The note appears with the choice, since this draft has no blue return set up yet. Moving
        // from white to blue asks no question.
        child<QRadioButton>(dialog, "regime-aoiro")->setChecked(true);
        EXPECT_TRUE(child<QLabel>(dialog, "regime-aoiro-note")->isVisibleTo(&dialog));
        // The scope box is what ends up as scope_confirmed in the draft.
        child<QCheckBox>(dialog, "scope")->setChecked(true);
        child<QPushButton>(dialog, "questionnaire-save")->click();
    });
    questionnaire(page.host());
    ASSERT_EQ(page.saves, 1);
    const Json& input = page.draft["input"];
    EXPECT_EQ(input["declaration_kind"], "business");
    EXPECT_EQ(input["identity"]["name"], "Sato Ana");
    EXPECT_EQ(input["identity"]["address"], "東京都");
    // Derived from the two inventories, both typed as 0; the draft had no such key before.
    EXPECT_EQ(page.draft["has_stock"], false);
    EXPECT_EQ(page.draft["scope_confirmed"], true);
    // The blue settings wait for the business amounts the books still lack.
    ASSERT_EQ(page.messages.size(), 1u);
    // The fake page stores a message as title and text joined by "|", so the sentence is searched
    // for inside it. The blue choice is not lost silently: the user is told that the return stays
    // white.
    EXPECT_NE(page.messages[0].find("A declaração continua Branca."), std::string::npos);

    // Cancel after typing leaves the draft as it was.
    const Json before = page.draft;
    onNextDialog([](QDialog& dialog) {
        type(dialog, "profile-name", "Other");
        child<QPushButton>(dialog, "questionnaire-cancel")->click();
    });
    questionnaire(page.host());
    EXPECT_EQ(page.draft, before);
    EXPECT_EQ(page.saves, 1);
}

// The postal code's prefecture is offered and fills the addresses still
// blank; an "other revenue" typed before is shown as set aside; leaving a
// blue return is asked first, and keeping it keeps it.
TEST_F(EditorsTest, TheQuestionnaireOffersWhatItsAnswersCallFor) {
    bool walked = false;
    onNextDialog([&](QDialog& dialog) {
        auto* chip = child<QPushButton>(dialog, "use-prefecture");
        EXPECT_FALSE(chip->isVisibleTo(&dialog));
        // Typed before the postal code, so this address is not blank when the prefecture becomes
        // known. That is why the chip is offered for it instead of the text being changed unasked.
        type(dialog, "profile-address", "Nakano 1-2");
        type(dialog, "profile-postal_code", "1640001");
        ASSERT_TRUE(chip->isVisibleTo(&dialog));
        EXPECT_EQ(chip->text().toStdString(), "Usar 東京都");
        // The prefecture goes in front of the text already there, while the address of 1 January,
        // still blank, holds the prefecture alone.
        chip->click();
        EXPECT_EQ(child<QLineEdit>(dialog, "profile-address")->text().toStdString(), "東京都Nakano 1-2");
        EXPECT_EQ(child<QLineEdit>(dialog, "profile-jan1_address")->text().toStdString(), "東京都");
        // Copies the address as it stands after the prefecture was added, so the order of these
        // steps matters to the expected text.
        child<QPushButton>(dialog, "copy-address-business_address")->click();
        EXPECT_EQ(child<QLineEdit>(dialog, "profile-business_address")->text().toStdString(), "東京都Nakano 1-2");

        const std::string stale = child<QLabel>(dialog, "other-revenue-stale")->text().toStdString();
        // rfind with position 0 can match only at the start, so this tests that the label begins
        // with the old amount, the 5'000 passed in below.
        EXPECT_EQ(stale.rfind("Valor digitado antes: ¥ 5000\n", 0), 0U) << stale;

        auto* blue = child<QRadioButton>(dialog, "regime-aoiro");
        ASSERT_TRUE(blue->isChecked());
        EXPECT_FALSE(child<QLabel>(dialog, "regime-aoiro-note")->isVisibleTo(&dialog)) << "the blue return was set up";
        onNextDialog([](QDialog& question) {
            EXPECT_EQ(question.objectName().toStdString(), "regime-white-question");
            child<QPushButton>(question, "regime-keep-blue")->click();
        }, &dialog);
        child<QRadioButton>(dialog, "regime-shiroiro")->click();
        // The question opens and closes within the event loop, so the test waits until the
        // questionnaire is the active modal window again before it reads the radio buttons.
        EXPECT_TRUE(waitFor([&] { return QApplication::activeModalWidget() == &dialog; }));
        // Clicking the white choice had moved the selection; keeping the blue return must put it
        // back.
        EXPECT_TRUE(blue->isChecked());
        walked = true;
        child<QPushButton>(dialog, "questionnaire-cancel")->click();
    });
    QuestionnaireState state = openQuestionnaire(Json::object(), std::nullopt);
    // Set by hand because an empty draft gives no blue return. hadBlue tells the dialog that the
    // blue return was already set up, which keeps the note next to the choice hidden.
    state.blue = true;
    state.hadBlue = true;
    QWidget parent;
    EXPECT_FALSE(showQuestionnaireDialog(&parent, state, 5'000));
    EXPECT_TRUE(walked);
}

// A point between groups of three digits is read as a separator, so "1.000" becomes 1000.
// "1.500,00" has a decimal part, which a yen amount cannot have, and is refused under its field.
TEST_F(EditorsTest, AnAmountWithThousandsSeparatorsIsSavedAsShownWithoutAMessageAndCentsAreRefused) {
    FakePage page;
    QString separated;
    QString cents;
    onNextDialog([&](QDialog& dialog) {
        type(dialog, "profile-name", "Sato Ana");
        type(dialog, "profile-prepayments", "1.000");
        type(dialog, "profile-bad_debts", "1.500,00");
        separated = child<QLabel>(dialog, "profile-prepayments-help")->text();
        cents = child<QLabel>(dialog, "profile-bad_debts-help")->text();
        child<QCheckBox>(dialog, "scope")->setChecked(true);
        // The save goes through although the bad_debts field shows its refusal.
        child<QPushButton>(dialog, "questionnaire-save")->click();
    });
    questionnaire(page.host());
    // Asks only that the refusal is absent, as the label may hold some other help text for this
    // field.
    EXPECT_NE(separated.toStdString(), "Use ienes inteiros, sem vírgulas");
    EXPECT_EQ(cents.toStdString(), "Use ienes inteiros, sem vírgulas");
    ASSERT_EQ(page.saves, 1);
    EXPECT_EQ(page.draft["input"]["details"]["prepayments"], 1000);
}

// The names passed to questionnaire() as its second argument decide what is marked in red: here
// the postal code, whose "12" is too short, and the scope box, which is still unchecked.
TEST_F(EditorsTest, TheQuestionnaireMarksWhatAPendingItemNames) {
    FakePage page;
    page.draft = {{"input", {{"profile", {{"postal_code", "12"}}}}}};
    onNextDialog([](QDialog& dialog) {
        auto* help = child<QLabel>(dialog, "profile-postal_code-help");
        EXPECT_TRUE(help->isVisibleTo(&dialog));
        // The mark is a property on the widget itself, so it can be checked without comparing
        // colours.
        EXPECT_TRUE(child<QLineEdit>(dialog, "profile-postal_code")->property("redMark").toBool());
        EXPECT_TRUE(child<QWidget>(dialog, "scope-red")->property("redMark").toBool());
        child<QCheckBox>(dialog, "scope")->setChecked(true);
        // The mark goes as soon as the box is checked, without a save.
        EXPECT_FALSE(child<QWidget>(dialog, "scope-red")->property("redMark").toBool());
        child<QPushButton>(dialog, "questionnaire-cancel")->click();
    });
    questionnaire(page.host(), {"postal_code", "scope"});
}

// Runs the section list through its buttons: editing and adding are passed on to the page, while
// deleting a row and restoring the ordinary medical deduction change the draft through save.
TEST_F(EditorsTest, DeductionSectionsListRowsAndSwitchBackToTheOrdinaryMedicalDeduction) {
    FakePage page;
    // Set up as a return that uses self-medication: the ordinary medical entry is null and its
    // former content waits in medical_ordinary_saved. The document points to the social row
    // through source_id "S".
    page.draft = {{"input",
                   {{"declaration_kind", "salary"},
                    {"details", {{"social", {{{"id", "S"}, {"kind", "国民年金"}, {"paid", 16980}}}}}},
                    {"extra",
                     {{"extensions2026", {{"self_medication", {{"receipts", Json::array()}}}}},
                      {"medical", nullptr},
                      {"life", Json::array()}}},
                    {"profile", {{"documents", {{{"source_id", "S"}}}}}}}},
                  {"medical_ordinary_saved", {{"receipts", {{{"id", "M"}}}}}}};
    // The view comes without a parent, so the test owns it and deletes it.
    std::unique_ptr<QWidget> view(deductionSections(page.host()));
    ASSERT_TRUE(view);
    EXPECT_EQ(view->findChild<QWidget*>("section-inventory"), nullptr) << "no inventory on a salary return";
    // While self-medication is in use the ordinary medical deduction has no card; the restore
    // button pressed below is the way back to it.
    EXPECT_EQ(view->findChild<QWidget*>("deduction-medical"), nullptr);
    EXPECT_TRUE(child<QPushButton>(*view, "section-personal_casualties")->isEnabled());
    child<QToolButton>(*view, "social-row-0-edit")->click();
    child<QPushButton>(*view, "add-life")->click();
    // Editing passes the row's index, 0 for the first, and adding passes no index.
    EXPECT_EQ(page.deductions, (std::vector<std::pair<std::string, std::optional<std::size_t>>>{
                                   {"social", 0}, {"life", std::nullopt}}));

    // Deleting asks first, so the handler that confirms must be in place before the delete button
    // is clicked.
    onNextDialog([](QDialog& question) { child<QPushButton>(question, "delete-confirm")->click(); });
    child<QToolButton>(*view, "social-row-0-delete")->click();
    EXPECT_EQ(page.draft["input"]["details"]["social"], Json::array());
    // The document goes along with the row it belonged to; left behind, it would name a source
    // that no longer exists.
    EXPECT_EQ(page.draft["input"]["profile"]["documents"], Json::array());

    child<QPushButton>(*view, "restore-ordinary-medical")->click();
    // The saved receipts are back in their place: the one with id "M" counts.
    EXPECT_EQ(page.draft["input"]["extra"]["medical"]["receipts"].size(), 1u);
    // Built from the changed draft: the restore button has served its purpose and the ordinary
    // medical card takes its place.
    std::unique_ptr<QWidget> again(deductionSections(page.host()));
    EXPECT_EQ(again->findChild<QWidget*>("restore-ordinary-medical"), nullptr);
    EXPECT_NE(again->findChild<QWidget*>("deduction-medical"), nullptr);
}

// The section cards say what they hold: the pensions' statements with their
// total once entered, the personal casualties by count, or that none is there.
TEST_F(EditorsTest, TheSectionCardsSayWhatTheyHold) {
    // Collects the card's non-empty texts in the order of its labels, title first, so that a whole
    // card can be compared with one list.
    const auto texts = [](QWidget& view, const char* name) {
        std::vector<std::string> shown;
        for (auto* label : child<QPushButton>(view, name)->findChildren<QLabel*>())
            if (!label->text().isEmpty()) shown.push_back(label->text().toStdString());
        return shown;
    };
    struct Case {
        Json extensions;
        std::vector<std::string> pensions, casualties;
    };
    const Json casualty = {{"id", "CAS-1"}, {"date", "2026-07-10"}, {"asset_description", "Geladeira"}};
    // The first case has no extensions and shows the invitation to enter statements. The second
    // adds up the gross of two statements, 1'200'000 + 600'000, and shows 1.800.000 with points as
    // separators.
    const std::vector<Case> cases = {
        {Json::object(),
         {"Aposentadoria recebida (somente aposentados)", "Informar os comprovantes de 2026"},
         {"Sinistros pessoais e indenizações", "Não informado"}},
        {{{"pensions", {{{"payer", "日本年金機構"}, {"gross", 1'200'000}}, {{"payer", "企業年金"}, {"gross", 600'000}}}},
          {"personal_casualties", {casualty}}},
         {"Aposentadoria recebida (somente aposentados)", "2 comprovante(s) · ¥ 1.800.000"},
         {"Sinistros pessoais e indenizações", "1 sinistro(s)"}},
    };
    for (const Case& c : cases) {
        FakePage page;
        page.draft = {{"input", {{"declaration_kind", "salary"}, {"extra", {{"extensions2026", c.extensions}}}}}};
        std::unique_ptr<QWidget> view(deductionSections(page.host()));
        ASSERT_TRUE(view);
        EXPECT_EQ(texts(*view, "section-pensions"), c.pensions);
        EXPECT_EQ(texts(*view, "section-personal_casualties"), c.casualties);
    }
}

// Every other section card says what it holds too, or "Não informado"
// while it holds nothing; the cards whose text says what to enter keep it
// until something is.
TEST_F(EditorsTest, EveryOtherSectionCardSaysWhatItHolds) {
    const auto subtitle = [](QWidget& view, const std::string& section) {
        std::vector<std::string> shown;
        auto* card = view.findChild<QPushButton*>(QString::fromStdString("section-" + section));
        // A missing card or subtitle becomes a readable text, so the comparison fails with its
        // cause named instead of crashing on a null pointer or a short list.
        if (!card) return std::string("(no card)");
        for (auto* label : card->findChildren<QLabel*>())
            if (!label->text().isEmpty()) shown.push_back(label->text().toStdString());
        // The title is the first text and the subtitle the second.
        return shown.size() < 2 ? std::string("(no subtitle)") : shown[1];
    };
    const Json sale = {{"id", "RES-1"}};
    const Json loss = {{"year", 2024}, {"kind", "casualty"}, {"original_loss", 300'000}};
    // Most sections come in pairs, empty and filled. For investments the entries of all lists are
    // counted together and the confirmed flag is not: one in "a" and two in "b" give 3. Two losses
    // of 300'000 give 600.000, and receipts of 8'000 and 7'500 give 15.500. An inventory that was
    // reviewed and has an empty disaster list says so, which is different from "Não informado".
    const struct Case {
        const char* section;
        Json extensions;
        std::string shown;
    } cases[] = {
        {"salary_adjustment", Json::object(), "Não informado"},
        {"salary_adjustment", {{"salary_adjustment", {{"persons", {{{"name", "Ana"}}, {{"name", "Bia"}}}}}}}, "2 pessoa(s) informada(s)"},
        {"inventory", Json::object(), "Não informado"},
        {"inventory", {{"inventory_review", {{"year", 2026}}}, {"inventory_disasters", Json::array()}}, "Estoque conferido · sem sinistros"},
        {"inventory", {{"inventory_disasters", {{{"kind", "trading_stock"}}}}}, "1 sinistro(s) de estoque"},
        {"carryforward", Json::object(), "3 anos; 5 anos para特定非常災害"},
        {"carryforward", {{"carryforward", {loss, loss}}}, "2 perda(s) a transportar · ¥ 600.000"},
        {"rental", Json::object(), "Não informado"},
        {"rental", {{"rental", {{"properties", {{{"id", "P"}}}}}}}, "1 imóvel(is)"},
        {"real_estate_sales", Json::object(), "Não informado"},
        {"real_estate_sales", {{"real_estate_sales", {sale, sale}}}, "2 venda(s)"},
        {"investments", Json::object(), "Não informado"},
        {"investments", {{"investments", {{"confirmed", true}, {"a", Json::array()}}}}, "Informado · sem operações"},
        {"investments", {{"investments", {{"confirmed", true}, {"a", {{{"x", 1}}}}, {"b", {{{"x", 2}}, {{"x", 3}}}}}}}, "3 registro(s)"},
        {"self_medication", {{"self_medication", {{"receipts", {{{"paid", 8'000}}, {{"paid", 7'500}}}}}}}, "2 recibo(s) · ¥ 15.500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + " " + c.extensions.dump());
        FakePage page;
        // A business return, because the inventory card is not there on a salary return.
        page.draft = {{"input", {{"declaration_kind", "business"}, {"extra", {{"extensions2026", c.extensions}}}}}};
        std::unique_ptr<QWidget> view(deductionSections(page.host()));
        ASSERT_TRUE(view);
        EXPECT_EQ(subtitle(*view, c.section), c.shown);
    }
}

// The tiles and rows of both parts, on a page column as wide as a desktop's
// and as a phone's, in both languages: no title or subtitle cut.
TEST_F(EditorsTest, TheSectionTilesHoldTheirWrappedTexts) {
    // Holds a social row and a rent so that rows are laid out and measured along with the tiles.
    FakePage page;
    page.draft = {{"input",
                   {{"declaration_kind", "business"},
                    {"details", {{"social", {{{"id", "S"}, {"kind", "国民年金"}, {"paid", 16980}}}}}},
                    {"extra", {{"extensions2026", Json::object()}}},
                    {"profile", {{"rents", {{{"payee", "Tanaka"}, {"rent", 60000}}}}}}}}};
    for (const char* language : {"pt", "ja"}) {
        AppLanguage::select(language);
        for (int width : {900, 360}) {
            SCOPED_TRACE(std::string(language) + " " + std::to_string(width));
            QScrollArea area;
            // Makes the column follow the width of the view, so its texts really wrap at 900 or
            // 360 and not at their preferred width.
            area.setWidgetResizable(true);
            auto* column = new QWidget;
            auto* layout = new QVBoxLayout(column);
            // The layout gives both views to the column and the scroll area takes the column, so
            // everything is freed with the area at the end of each round.
            layout->addWidget(deductionSections(page.host()));
            layout->addWidget(businessSections(page.host()));
            // Takes up the spare height, so the cards keep the height they ask for and are not
            // stretched until a cut text would fit.
            layout->addStretch();
            area.setWidget(column);
            area.resize(width, 700);
            area.show();
            // Wrapped texts get their final height only once the layout has run, so the measuring
            // has to wait for it.
            QApplication::processEvents();
            // Compared with an empty list instead of tested for emptiness, so a failure prints
            // what does not fit.
            EXPECT_EQ(misfits(*column), std::vector<std::string>{});
        }
    }
}

// Choosing a level redraws the regime editor; the focus stays on the list
// instead of falling on to Cancel, where the next key would close it.
TEST_F(EditorsTest, ChoosingARegimeLevelKeepsTheFocusOnTheList) {
    FakePage page;
    page.draft = {{"input",
                   {{"declaration_kind", "business"},
                    {"profile", {{"birth", "1980-05-05"}}},
                    {"extra", {{"extensions2026", {{"aoiro", {{"deduction", 100000}}}}}}}}}};
    std::string focused;
    onNextDialog([&](QDialog& dialog) {
        auto* box = child<QComboBox>(dialog, "blue-regime");
        // The focus has to be on the list before the choice is made, as it would be for a user;
        // the test is about keeping it there.
        box->setFocus();
        const int index = box->findData("650000");
        box->setCurrentIndex(index);
        // setCurrentIndex does not emit activated, which Qt keeps for choices made by the user, so
        // the test emits it to act as one.
        emit box->activated(index);
        // Drawn anew on the next turn of the event loop.
        ASSERT_TRUE(waitFor([&] { return dialog.findChild<QCheckBox*>("blue-aoiro-double_entry") != nullptr; }));
        // The name is compared and not the pointer, since the redraw may have put a new list in
        // place of the old one. Copied before reject() closes the dialog.
        if (QWidget* focus = dialog.focusWidget()) focused = focus->objectName().toStdString();
        dialog.reject();
    });
    editAoiroRegime(page.host());
    EXPECT_EQ(focused, "blue-regime");
}

// Follows a rent from the button on the business part through the row dialog to the saved draft,
// including the amounts that are worked out from its payment.
TEST_F(EditorsTest, ARentRowWithPaymentsIsAddedFromTheBusinessPart) {
    FakePage page;
    page.draft = {{"input", {{"declaration_kind", "business"}, {"profile", Json::object()}, {"extra", Json::object()}}}};
    std::unique_ptr<QWidget> view(businessSections(page.host()));
    ASSERT_TRUE(view);
    EXPECT_TRUE(child<QPushButton>(*view, "employee-wages")->isEnabled());
    // Registered before "add-rent" is clicked, because the click returns only after the dialog has
    // closed.
    onNextDialog([](QDialog& dialog) {
        type(dialog, "payee", "Tanaka");
        type(dialog, "property", "Loja");
        // An odd amount at half business use shows the rounding: 50 percent of 60001 is 30000.5,
        // and the row keeps 30000.
        type(dialog, "business_percent", "50");
        type(dialog, "date", "20260131");
        type(dialog, "payment_amount", "60001");
        child<QCheckBox>(dialog, "fiscal-row-confirm")->setChecked(true);
        child<QPushButton>(dialog, "fiscal-row-conclude")->click();
    });
    child<QPushButton>(*view, "add-rent")->click();
    ASSERT_EQ(page.saves, 1);
    const Json& rents = page.draft["input"]["profile"]["rents"];
    ASSERT_EQ(rents.size(), 1u);
    // No rent was typed as such; with a single payment the amount comes out as that payment's
    // 60001.
    EXPECT_EQ(rents[0]["rent"], 60001);
    EXPECT_EQ(rents[0]["deductible"], 30000);
    EXPECT_EQ(rents[0]["payments"][0]["date"], "2026-01-31");
    // Indexing a missing key on a draft that is not const yields null, so this holds when adding a
    // rent has written no revenue rows.
    EXPECT_TRUE(page.draft["input"]["extra"]["business_details"]["revenue_rows"].is_null());
}

} // namespace
} // namespace app

namespace app {
namespace {

// Each row editor is as tall as its fields: no empty band above its buttons.
TEST_F(EditorsTest, EachRowEditorIsAsTallAsItsFields) {
    for (const char* kind : {"family", "medical", "social", "rent", "life", "earthquake"}) {
        SCOPED_TRACE(kind);
        int empty = 0;
        int height = 0;
        onNextDialog([&](QDialog& dialog) {
            // Lets the dialog finish its layout before it is measured.
            QCoreApplication::processEvents();
            auto* scroll = dialog.findChild<QScrollArea*>();
            // Measures the unused band between the last field and the bottom of the scroll area;
            // -1 stands for a dialog without one.
            empty = scroll ? emptyBelowContent(*scroll) : -1;
            height = dialog.height();
            dialog.reject();
        });
        QWidget parent;
        parent.resize(1120, 1000);
        parent.show();
        fiscalRow(&parent, kind, nullptr, {}, {}, ids);
        // A band below 48 px is accepted. The message adds the dialog's height, which helps to
        // tell a dialog that is too tall from fields that came out too short.
        EXPECT_LT(empty, 48) << empty << " px empty in a dialog " << height << " tall";
    }
}

} // namespace
} // namespace app
