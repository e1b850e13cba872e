#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>
#include <QString>

#include "app/books/finance_statement_pdf.h"
#include "app/shell/ui/print_services.h"

class QWidget;

namespace app {

// Builds the statement PDF and hands it to the print dialog (print, the
// services' when they have one) or the save dialog. Returns false when the
// user cancelled; failures throw.
bool deliverFinanceStatement(const FinanceStatementInput& input, bool print, QWidget* parent,
                             const PrintServices& services);

// Hands finished statement bytes to the print dialog or the save dialog under
// the statement's file name. Returns false when the user cancelled.
bool deliverFinanceStatementPdf(const QByteArray& bytes, const std::string& name, bool print, QWidget* parent,
                                const PrintServices& services);

// Where the statement goes: the save dialog under the statement's file name,
// ".pdf" added when the chosen name lacks it; nothing when cancelled.
std::optional<std::filesystem::path> chooseFinanceStatementPath(const std::string& name);

// The statement as PDF bytes, every font embedded.
QByteArray financeStatementPdf(const FinanceStatementInput& input);

} // namespace app
