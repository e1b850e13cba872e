#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

class QCompleter;
class QLineEdit;
class QStringListModel;

namespace app {

class NameSuggestions;

// Proposes the known names of a group, from the names given, below a text
// field while the user types; choosing one puts it into the field.
class SuggestField : public QObject {
    Q_OBJECT

public:
    // Without a group or names the field stays a plain field and null is returned.
    static SuggestField* attach(QLineEdit* field, std::optional<std::string> group,
                                std::shared_ptr<const NameSuggestions> names);

    QCompleter* completer() const { return completer_; }
    QStringList options() const;

signals:
    void selected(const QString& name);

private:
    SuggestField(QLineEdit* field, std::string group, std::shared_ptr<const NameSuggestions> names);
    void refresh();
    void choose(const QString& name);

    QLineEdit* field_;
    std::string group_;
    std::shared_ptr<const NameSuggestions> names_;
    QStringListModel* model_;
    QCompleter* completer_;
};

// The raised list of options of the suggestion fields, at most 220 pixels high.
void styleOptionPopup(QCompleter& completer, QLineEdit& field);

} // namespace app
