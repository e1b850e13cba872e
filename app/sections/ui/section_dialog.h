#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QVariant>
#include <QWidget>

#include "app/declaration/picked_text.h"
#include "app/sections/section_frame.h"
#include "core/json.h"

class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

class NameSuggestions;

// The look of one section dialog: its title, the least width of its
// scrolled content, the label of its save button and the prefix of its
// controls' object names.
struct SectionDialogLook {
    PickedText title;
    int width = 650;
    PickedText save;
    std::string name;
    // An action before Cancel that takes the whole section out; fill
    // connects its click.
    std::optional<PickedText> remove = std::nullopt;
};

// What a dialog's content is built into.
struct SectionDialogParts {
    QDialog* dialog = nullptr;
    QVBoxLayout* column = nullptr;
    QPushButton* save = nullptr;
    QPushButton* remove = nullptr;
};

// Opens a section dialog (modal; Cancel or Escape closes it without a
// result): the title, the content that fill builds in a scroll area whose
// bar always shows, and the actions Cancel and save, whose click fill
// connects. With dispose, the dialog releases what its content used once
// the content is gone, however it closed.
QVariant showSectionDialog(QWidget* parent, const SectionDialogLook& look,
                           const std::function<void(SectionDialogParts&)>& fill,
                           std::function<void()> dispose = {});

// The record a record dialog closed with (its JSON text), or none.
std::optional<core::Json> sectionAnswer(const QVariant& answer);

// A drop-down list of choices, at the current value.
QComboBox* newSectionChoice(const std::vector<SectionChoice>& choices, const std::string& current,
                            const std::string& name);
// A control with its label above it.
QWidget* newSectionLabelled(const PickedText& label, QWidget* control);

// The error line of a dialog, hidden while it has no text.
QLabel* newSectionErrorLine(const std::string& name);

// Runs one save step. A format failure sets the error line (see
// sectionFailureText) and answers false; any other failure is logged and
// leaves the dialog open without an error text.
// A format failure is also handed to refused, which marks the field it
// names (refusedSectionField).
bool runSectionStep(QLabel& errorLine, std::string_view refusalJapanese, const std::function<void()>& step,
                    const std::function<void(const std::exception&)>& refused = {});

// After a record dialog's save: a confirmation box left unticked is said on
// the error line, and the line is cleared of it once the box is ticked. Save
// stays enabled in every record dialog, so that Return and a click alike run
// the save and its checks and neither seems to do nothing.
void sayUnconfirmed(QLabel& errorLine, bool confirmed);

// Scrolls the dialog's content until the widget is in sight, once the
// layout has made room for it: a refusal at the end of a long form would
// otherwise stand below the visible part, and Save would seem to do nothing.
void revealInScroll(QWidget& widget);

// A check box with its text wrapped to the dialog's width.
QWidget* newSectionCheck(const PickedText& text, const std::string& name, bool checked,
                         const std::function<void(bool)>& changed);

// The text fields of a record dialog, in the order of its field table: a
// label over each field, the message of its validator under it. Each field
// takes its formatters, hint and keyboard from its key and kind; every edit
// updates texts, which the caller owns. A field of a suggestion group offers
// the names given.
class SectionFieldsView : public QWidget {
public:
    SectionFieldsView(const SectionFields& fields, SectionTexts& texts,
                      std::function<bool(std::string_view key)> shown,
                      std::shared_ptr<const NameSuggestions> names = {}, QWidget* parent = nullptr);

    // Shows exactly the fields shown now; a hidden field loses its message.
    void refreshShown();
    void showProblems(const SectionProblems& problems);
    QLineEdit* field(std::string_view key) const;

private:
    struct Row {
        std::string key;
        QWidget* box;
        QLineEdit* field;
        QLabel* problem;
    };
    std::vector<Row> rows_;
    std::function<bool(std::string_view key)> shown_;
};

// A text field of its own (outside the field table), for a reference that
// shows only with a switch.
QLineEdit* newSectionTextField(const PickedText& label, std::string& text, const std::string& name,
                               QWidget*& box);

// A further add button of a list dialog, with its own record dialog.
struct SectionListAdd {
    PickedText label;
    std::string name;
    std::function<std::optional<core::Json>(QWidget* parent)> open;
};

// The list dialog of a section: its rows with pencil and bin, the add
// button, optional header, confirmation and error line.
struct SectionListSetup {
    SectionDialogLook look;
    PickedText explanation;
    PickedText add;
    std::function<std::string(const core::Json&)> rowTitle;
    std::function<std::string(const core::Json&)> rowSubtitle;
    // Opens the record dialog with a record, or none for a new one.
    std::function<std::optional<core::Json>(QWidget* parent, const core::Json* record)> editRecord;
    // Controls shown above the rows (information rows, choices).
    std::function<void(QVBoxLayout& column)> header;
    // With a confirmation, the save button stays disabled until it is ticked,
    // unless the save itself refuses an unticked box (confirmationGatesSave
    // false; confirmationChanged then follows the box).
    std::optional<PickedText> confirmation;
    bool confirmationGatesSave = true;
    std::function<void(bool)> confirmationChanged;
    // Add buttons after the first one.
    std::vector<SectionListAdd> moreAdds;
    // Checks the header's own fields before save; false keeps the dialog open.
    std::function<bool()> validate;
    bool errorLine = false;
    std::string_view refusalJapanese;
    // The working copy to close with, given the records; a format failure
    // keeps the dialog open with its message on the error line.
    std::function<core::Json(const std::vector<core::Json>& records)> save;
};

std::optional<core::Json> runSectionList(QWidget* parent, const SectionListSetup& setup,
                                         std::vector<core::Json> records);

} // namespace app
