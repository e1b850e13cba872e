#pragma once

#include <vector>

#include <QObject>

#include "app/shell/tax_office_field.h"

class QCompleter;
class QLineEdit;
class QStandardItemModel;

namespace app {

// The taxpayer's tax office: the office-code field or the office-name field
// proposes offices of the national list by code or by name; choosing one
// fills both fields.
class TaxOfficeField : public QObject {
    Q_OBJECT

public:
    // The field is the name field when showsName, else the code field; the
    // helper lives as long as that field. It offers offices of the list it
    // is given (the one loaded at start-up unless told).
    TaxOfficeField(QLineEdit* codeField, QLineEdit* nameField, bool showsName,
                   std::vector<TaxOffice> offices = taxOffices());

    QLineEdit* field() const;
    QCompleter* completer() const { return completer_; }
    // The codes of the offices offered now, in order.
    QStringList optionCodes() const;
    void chooseOffice(const QString& code, const QString& name);

signals:
    // After an office was chosen.
    void changed();

private:
    void refresh();

    QLineEdit* code_;
    QLineEdit* name_;
    bool showsName_;
    std::vector<TaxOffice> offices_;
    QStandardItemModel* model_;
    QCompleter* completer_;
};

} // namespace app
