// The declaration page on a real data folder, with the real local tax
// backend: books and a draft of a household from the test cases.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

#include "app/declaration/declaration_books.h"
#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_access.h"
#include "app/declaration/etax_profile_input.h"
#include "app/declaration/ui/etax_declaration_page.h"
#include "app/i18n/app_language.h"
#include "core/crypto.h"
#include "core/json.h"
#include "support/dialogs.h"
#include "support/qt_app.h"

namespace app {

namespace fs = std::filesystem;
using core::Json;

// Tests the condition before the clock, so one that already holds returns true without handling an
// event, and one that comes true in the last round still counts. A timeout only returns false; the
// caller has to assert on it.
template <class Condition>
inline bool waitUntil(Condition condition, int milliseconds = 60000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > milliseconds) return false;
        // Results queued for this thread arrive only while its events are handled, so sleeping
        // here would stall them. The 20 ms cap brings the loop back to the condition even when
        // events keep coming.
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

inline Json household(const std::string& name) {
    std::ifstream in(fs::path(TOLVEK_SOURCE_DIR) / "tests/app/declaration/data/households" / (name + ".json"));
    std::stringstream text;
    text << in.rdbuf();
    return core::parseObject(text.str());
}

inline LocalBackendProgram realBackend() {
    LocalBackendProgram backend;
    backend.program = ETAX_BACKEND_PROGRAM;
    backend.arguments = {"--one-request"};
    backend.workingFolder = fs::path(ETAX_BACKEND_PROGRAM).parent_path();
    return backend;
}

class DeclarationPageTest : public ::testing::Test {
protected:
    // ledger_ takes its path from base_ before the data folder exists; useHousehold creates it.
    // The random id keeps test runs out of each other's folders, and the state folder is set
    // before the fiscal services are built.
    DeclarationPageTest() : base_(fs::temp_directory_path() / ("page-test-" + core::newRandomId())), ledger_(base_ / "data") {
        qtApp();
        AppLanguage::select("pt");
        useStateFolder("state");
        useHousehold("salaried_with_side_business");
        fiscal_ = std::make_shared<FiscalServices>(realBackend());
    }

    // Replaces the books and the draft with those of a household.
    void useHousehold(const std::string& name) {
        // Clears the last household's files, which would otherwise mix with the new books. The
        // draft changes only in memory: storeDraft has to write it before open for the page to
        // load it.
        fs::remove_all(base_ / "data");
        fs::create_directories(base_ / "data");
        const Json testCase = household(name);
        for (const auto& [file, record] : testCase.at("books").items())
            std::ofstream(base_ / "data" / file) << core::compactJson(record);
        FiscalAnswers answers;
        for (const auto& [key, value] : testCase.at("answers").items()) answers[key] = value.get<std::string>();
        draft_ = testCase.at("draft");
        Json input = newFiscalInput(answers, testCase.at("books").at("empresa.json").at("name").get<std::string>(), true);
        // A merge patch merges objects key by key, replaces arrays whole and removes a key whose
        // patch value is null.
        input.merge_patch(testCase.at("input_patch"));
        draft_["input"] = std::move(input);
    }
    // The page was built with a reference to the dialog, so it goes first.
    ~DeclarationPageTest() override {
        page_.reset();
        dialog_.reset();
        finishWorkers();
        unsetenv("XDG_STATE_HOME");
        // With an error code, a failed removal does not throw out of the destructor, which would
        // end the whole test run.
        std::error_code ignored;
        fs::remove_all(base_, ignored);
    }

    // The variable belongs to the whole process; a second call replaces the first folder, as when
    // a test plays another device.
    void useStateFolder(const char* name) {
        fs::create_directories(base_ / name);
        setenv("XDG_STATE_HOME", (base_ / name).c_str(), 1);
    }

    void storeDraft(const Json& draft) {
        DeclarationDrafts drafts(ledger_, 2026, fiscal_->access);
        drafts.open();
        drafts.persist(draft);
    }

    // To open again, reset page_ and then dialog_ first: the assignment below destroys the old
    // dialog while an old page would still refer to it.
    EtaxDeclarationPage& open(DeclarationEditors editors = {}, std::shared_ptr<DeclarationBooksSource> books = nullptr) {
        dialog_ = std::make_unique<QDialog>();
        ReviewOutput output;
        output.save = [this](const QByteArray& pdf, const std::string& name) {
            savedName_ = name;
            savedPdf_ = pdf;
            return true;
        };
        output.print = [](const QByteArray&, const std::string&, QWidget*) { return false; };
        page_ = std::make_unique<EtaxDeclarationPage>(*dialog_, ledger_, 2026, fiscal_, std::move(editors), false,
                                                      dialog_.get(), output, std::move(books));
        dialog_->resize(1000, 800);
        page_->resize(1000, 800);
        dialog_->show();
        // EXPECT, because ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(waitUntil([this] { return page_->idle() && page_->state().body() != PageBody::loading; }));
        return *page_;
    }

    template <class T>
    T* find(const char* name) {
        return page_->findChild<T*>(name);
    }

    // Runs act on the next modal dialog, then waits until it has closed.
    void whenDialog(const std::function<void(QDialog&)>& act, const std::function<void()>& trigger) {
        bool seen = false;
        // Registered before the trigger, which may not return until the dialog closes.
        onNextDialog([&](QDialog& dialog) {
            seen = true;
            act(dialog);
        });
        trigger();
        EXPECT_TRUE(waitUntil([&] { return seen; }));
    }

    // Must stay declared before ledger_, whose initializer reads it.
    fs::path base_;
    Ledger ledger_;
    Json draft_;
    std::shared_ptr<FiscalServices> fiscal_;
    std::unique_ptr<QDialog> dialog_;
    std::unique_ptr<EtaxDeclarationPage> page_;
    std::string savedName_;
    QByteArray savedPdf_;
};

} // namespace app
