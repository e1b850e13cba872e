#pragma once

#include <functional>
#include <optional>
#include <string>

class QString;
class QWidget;

namespace app {

// The dialog that names one customer or supplier: one name field with its
// message below. Saving checks the trimmed name with the caller's rule and
// closes with it; cancelling gives nothing.
class ContactNameDialog {
public:
    // Why a trimmed name cannot be saved (Portuguese source text), or none.
    using NameProblem = std::function<std::optional<std::string>(const std::string& name)>;

    // The correction of a stored contact's name, which its entries follow.
    ContactNameDialog(std::string currentName, bool isCustomer);
    std::optional<std::string> exec(QWidget* parent, const NameProblem& problem) const;

    // The same dialog with the caller's texts (registering a new name).
    static std::optional<std::string> ask(QWidget* parent, const QString& title, const QString& label,
                                          const std::string& start, const QString& note, const QString& saveText,
                                          const NameProblem& problem);

private:
    std::string currentName_;
    bool isCustomer_;
};

} // namespace app
