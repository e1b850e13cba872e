#pragma once

#include <optional>
#include <string>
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
    void saveDeclarationMirror(int year, const core::Json& draft) const;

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
