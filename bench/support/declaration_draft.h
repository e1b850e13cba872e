// The local tax backend the benchmarks start and a protected draft of the
// 2026 return stored in a data folder, as the declaration page finds them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "app/declaration/declaration_drafts.h"
#include "app/declaration/etax_access.h"
#include "app/declaration/etax_profile_input.h"
#include "app/store/ledger.h"

namespace bench {

inline app::LocalBackendProgram localBackend() {
    app::LocalBackendProgram program;
    program.program = ETAX_BACKEND_PROGRAM;
    program.arguments = {"--one-request"};
    program.workingFolder = std::filesystem::path(ETAX_BACKEND_PROGRAM).parent_path();
    return program;
}

inline core::Json declarationDraft() {
    app::FiscalAnswers answers{{"name", "山本 太郎"}, {"address", "愛知県名古屋市中区栄1-1-1"}, {"birth", "1980-05-05"},
                               {"filing_date", "2027-02-20"}, {"opening_inventory", "0"}, {"closing_inventory", "0"},
                               {"household_consumption", "0"}};
    core::Json state = core::Json::object();
    state["input"] = app::newFiscalInput(answers, "Tolvek Veículos", true);
    state["scope_confirmed"] = true;
    return state;
}

// The backend keeps its device key under XDG_STATE_HOME: one folder of the
// run's own, set before the first request.
inline void useStateFolder(const std::filesystem::path& state) {
    std::filesystem::create_directories(state);
    setenv("XDG_STATE_HOME", state.c_str(), 1);
}

// Stores the draft of 2026 in the folder through the backend.
inline void storeDeclarationDraft(const std::filesystem::path& folder, const std::shared_ptr<app::FiscalServices>& fiscal) {
    app::Ledger ledger(folder);
    app::DeclarationDrafts drafts(ledger, 2026, fiscal->access);
    drafts.open();
    drafts.persist(declarationDraft());
}

} // namespace bench
