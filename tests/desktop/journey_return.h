// The walk's steps on the declaration page of 2026 once the declarant is
// known: the family and the personal deductions, the blue return with its
// balance sheet, the review with its form pages and its PDF. Each step works through the page's own windows.
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace journey {

// A spouse and a child, social insurance, life insurance and a medical
// receipt, each through its section of the page's information card.
void declareTheFamilyAndDeductions(QWidget& page);

// The blue-return settings opened from the regime card: the 650,000 level
// with its conditions and the year's balance sheet.
void setUpTheBlueReturn(QWidget& page);

// The review of the return: its figures, the form pages and the PDF saved
// through Qt's file window at pdfPath (the form pages' names in the order
// the viewer lists them come back, for the PDF's check).
QStringList reviewAndSavePdf(QWidget& page, const QString& pdfPath);

// The PDF saved at path: a PDF of one page per form page, its first sheet
// with the income and the tax.
void expectTheSavedPdf(const QString& path, const QStringList& formPages);

// The spouse and the child as the page lists them (checked before and after
// the backup).
void expectTheDeclaredFamily(QWidget& page);

} // namespace journey
