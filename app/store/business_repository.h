#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/activity.h"
#include "app/store/business.h"
#include "core/civil_time.h"
#include "app/store/record_folder.h"
#include "core/json.h"

namespace app {

// The business record, the activities the user added, the fiscal years and
// the declaration mirror of one data folder.
class BusinessRepository {
public:
    explicit BusinessRepository(const RecordFolder& folder) : folder_(folder) {}

    std::optional<Business> readBusiness() const;
    void saveBusiness(const Business& business) const;

    // The activities the user added (deleted ones included), in listing order.
    std::vector<Activity> readActivities() const;
    Activity addActivity(const std::string& portuguese, const std::string& japanese, bool isIncome,
                         const std::string& example, const std::optional<std::string>& fiscalCategory) const;

    // A flat object of text keys to integers; empty when none was saved.
    core::Json readFiscalYear(int year) const;
    void saveFiscalYear(int year, const core::Json& values) const;
    std::optional<core::Json> readDeclarationMirror(int year) const;
    // Writes the mirror of a draft unless it holds that draft already.
    void saveDeclarationMirror(int year, const core::Json& draft) const;
    // The same from the draft's compact JSON text (an object's), which is
    // written as it is: its file is durable, but its folder's flush is the
    // caller's, who makes it once with its own changes there. The folder to
    // flush; none when nothing was written.
    std::optional<std::filesystem::path> writeDeclarationMirror(int year, std::string_view draftJson) const;

private:
    const RecordFolder& folder_;
};

// The language chosen for the data folder (a state file, not a record).
class LanguageRepository {
public:
    explicit LanguageRepository(const RecordFolder& folder) : folder_(folder) {}

    void saveLanguage(std::string_view code) const;
    std::optional<std::string> readSavedLanguage() const;

private:
    const RecordFolder& folder_;
};

} // namespace app
