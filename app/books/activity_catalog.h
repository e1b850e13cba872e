#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/activity.h"
#include "app/books/classifications.h"

namespace app {

// Whether the candidate holds the search text, both compared in their
// normalised form; a search that normalises to nothing matches everything.
bool catalogMatches(std::string_view search, std::string_view candidate);

// The text an activity is found by: both names, its shown group and example.
std::string activitySearchText(const Activity& activity);

// The second line of an activity's card (shown group and example joined by
// " · "); none when the activity has neither.
std::optional<std::string> activityCardDetail(const Activity& activity);

// Positions, in list order, of the activities of one side that the search finds.
std::vector<std::size_t> matchingActivities(const std::vector<Activity>& activities, bool isIncome,
                                            std::string_view search);

// Labels of the offered official keys of one side that the search finds, in
// the offered order.
std::vector<std::string> matchingClassifications(bool isIncome, std::string_view search);

// The open state of the classifications section: open at first while
// something is searched, and back to that state whenever the side changes or
// the search becomes empty or non-empty.
class ClassificationSection {
public:
    // Follows the shown side and search; returns whether the section is open.
    bool follow(bool isIncome, std::string_view search);
    void toggle() { open_ = !open_; }
    bool open() const { return open_; }

private:
    std::optional<std::pair<bool, bool>> shown_; // side, searching
    bool open_ = false;
};

// The nine official income keys a new income activity may be tied to, with
// their Portuguese labels, in statement order.
const CategoryMap& incomeAccountKeys();

// How a key of that list reads in the choice: the key alone in Japanese,
// otherwise the key beside its translated label.
std::string incomeKeyChoiceLabel(std::string_view key, std::string_view portuguese);

// What the registration dialog edits.
struct ActivityDraft {
    bool isIncome = false;
    std::string portuguese;
    std::string japanese;
    std::string example;
    std::optional<std::string> fiscalCategory;
};

// The dialog's starting values: income starts on sales when the screen also
// shows the official classifications.
ActivityDraft newActivityDraft(bool isIncome, bool classifications);

// The translated refusal of a typed Portuguese name: blank, or the name of
// another activity of the same side once both are normalised; none when fine.
std::optional<std::string> activityNameProblem(const std::vector<Activity>& activities, bool isIncome,
                                               std::string_view name);

// The values handed to the store: texts trimmed, and with Japanese selected
// the one typed name serves as both names.
ActivityDraft registrationOf(const ActivityDraft& draft, bool japaneseSelected);

constexpr std::size_t kActivityNameLimit = 80;
constexpr std::size_t kActivityExampleLimit = 160;

} // namespace app
