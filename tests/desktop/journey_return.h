// The walk's steps on the declaration page of 2026 once the declarant is
// known: the family and the personal deductions, the blue return with its
// balance sheet, the employee's wages and the rent detail, the review with
// its form pages and its PDF, and the local confirmation. Each step works
// through the page's own windows.
#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

class QWidget;

namespace journey {

// A spouse and a child, social insurance, life insurance and a medical
// receipt, each through its section of the page's information card.
void declareTheFamilyAndDeductions(QWidget& page);

// The blue-return settings opened from the regime card: the 650,000 level
// with its conditions and the year's balance sheet.
void setUpTheBlueReturn(QWidget& page);

// What the page still asks for once the blue return is set: the employee's
// rows on the wages tile and the rent detail through its editor, the
// attention card counting down to none.
void settleTheWagesAndTheRent(QWidget& page);

// The review of the return: its figures, the form pages, the PDF saved
// through Qt's file window at pdfPath, then the return confirmed (the form
// pages' names in the order the viewer lists them come back, for the PDF's
// check).
QStringList reviewSavePdfAndConfirm(QWidget& page, const QString& pdfPath);

// The locally confirmed return as the page shows it: its figures, the
// preparation's record and the state the local backend gives for it (its
// message kept as the picture shot).
void expectTheLocalConfirmation(QWidget& page, const QString& shot);

// The local backend's record of confirmations in its per-user folder: one
// confirmed input, and a confirmed operation for it (its id comes back).
void expectTheConfirmationRecord(const QString& stateFolder, QString& operationId);

// The PDF saved at path: a PDF of one page per form page, its first sheet
// with the income and the tax.
void expectTheSavedPdf(const QString& path, const QStringList& formPages);

// The spouse and the child as the page lists them (checked before and after
// the backup).
void expectTheDeclaredFamily(QWidget& page);

// The amount a review shows beside label in its group ("(no group)" or
// "(no line)" when it shows none).
QString reviewFigure(const QWidget& review, const QString& group, const QString& label);

// The field list of the review: "FORM|label|value" for each item, in order.
QStringList paperItems(const QWidget& list);

// The digits of an item's value in a form (its first one of that name), or
// "(none)".
QString paperItem(const QStringList& items, const char* form, const char* label);

// A form page's title as the viewer lists it, and the texts it carries.
using PageTexts = std::pair<const char*, std::vector<const char*>>;

// Each titled page of the PDF at path reads back its texts as drawn, and no
// page reads back a radical look-alike.
void expectFormPagesText(const QString& path, const QStringList& formPages, const std::vector<PageTexts>& drawn);

// The text poppler reads back from page index (from 0) of the PDF at path,
// without its spaces.
QString pdfToText(const QString& path, int index);

// Each text is read back from that page as drawn, as the same characters.
void expectPdfPageText(const QString& path, int index, const std::vector<const char*>& texts);

// No ideograph of the PDF's pages reads back as its radical look-alike.
void expectNoRadicalsInPdf(const QString& path, int pages);

} // namespace journey
