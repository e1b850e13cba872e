#pragma once

#include <QObject>
#include <QPointer>

class QLineEdit;
class QWidget;

namespace app {

// Confirms and normalises the text of a numeric or date field when the focus
// leaves it: input left unformatted in the field (an input method that
// committed only on the way out, a value set from outside) is run through the
// field's formatters once more and handed to it as a user edit.
class ImeCommitOnBlur : public QObject {
    Q_OBJECT

public:
    explicit ImeCommitOnBlur(QObject* parent = nullptr);
    ~ImeCommitOnBlur() override;

private:
    void focusChanged(QWidget* old, QWidget* now);

    QPointer<QLineEdit> remembered_;
};

} // namespace app
