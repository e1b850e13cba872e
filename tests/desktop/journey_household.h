// The walk of a Japanese household on the white return, in Japanese: a
// salary, two pensions, a flat let through the year, household goods lost
// in a typhoon and a share sale in a withholding account, each typed
// through its own window of the declaration page; then the return as its
// filer checks it: the review's lines, the paper's items in the field list,
// and the PDF's text.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace journey {

// The rent received and the repair paid for the flat, through the
// new-entry form of the home (Japanese texts).
void enterTheHouseholdsBooks();

// Everything done on the declaration page of 2026, up to a return with
// nothing pending.
void declareTheHousehold(QWidget& page);

// The review, its field list and the PDF saved at pdfPath (the form pages'
// names come back).
QStringList reviewTheHouseholdsReturn(QWidget& page, const QString& pdfPath);

// The PDF's pages read back: the lines the filer checks.
void expectTheHouseholdsPdf(const QString& pdfPath, const QStringList& formPages);

} // namespace journey
