/*
 * Checks and edits the working list of use changes of an asset, held as JSON events. An asset
 * starts in business use, so the first event must turn it private and each later one must switch
 * back. The setters write one field of an event, and a blank text removes the field.
 */
#include "app/assets/asset_use_history_rules.h"

#include "app/i18n/app_language.h"
#include "app/shell/text_editing.h"
#include "core/civil_time.h"
#include "core/text.h"

namespace app {

std::string nextConversionUsage(const std::vector<core::Json>& events) {
    if (events.empty()) return "private";
    return core::stringAt(events.back(), "usage") == std::optional<std::string>("private") ? "business" : "private";
}

std::optional<std::string> checkConversionDraft(const std::vector<core::Json>& events) {
    // Starting from "business" makes a first event of "business" fail as a repetition. An empty
    // list passes.
    std::string previousUse = "business";
    std::optional<core::CivilDate> previousDate;
    for (const core::Json& event : events) {
        const core::Json* date = core::find(event, "date");
        // A date that is not a string is read from its JSON text; a missing or null one gives no
        // day and fails below.
        const std::optional<core::CivilDate> day =
            date && !date->is_null()
                ? core::parseDateOnly(date->is_string() ? date->get<std::string>() : core::compactJson(*date))
                : std::nullopt;
        const std::string use = core::stringAt(event, "usage").value_or("");
        const std::string reason = core::stringAt(event, "reason").value_or("");
        // Equal dates fail too, so two changes cannot share a day.
        if (!day || (previousDate && *day <= *previousDate) || use == previousUse ||
            (use != "private" && use != "business") || core::trim(reason).empty()) {
            return trIn("asset_use_history_rules", "Confira as datas crescentes, os motivos e a alternância dos usos.");
        }
        previousUse = use;
        previousDate = day;
    }
    return std::nullopt;
}

void setConversionNumber(core::Json& event, std::string_view key, const std::string& text) {
    const std::string trimmed = core::trim(text);
    if (trimmed.empty()) {
        event.erase(std::string(key));
        return;
    }
    // The field is the program's amount input: "1.500" is the number it shows.
    const YenReading reading = readWholeYen(trimmed);
    if (reading.ok()) {
        event[std::string(key)] = reading.value;
    } else {
        // Null keeps an unreadable number apart from a blank one, whose key is gone.
        event[std::string(key)] = nullptr;
    }
}

void setConversionText(core::Json& event, std::string_view key, const std::string& text) {
    const std::string trimmed = core::trim(text);
    if (trimmed.empty()) {
        event.erase(std::string(key));
    } else {
        event[std::string(key)] = trimmed;
    }
}

} // namespace app
