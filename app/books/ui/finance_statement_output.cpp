/*
 * Turns a statement into PDF bytes and delivers them to a printer or to a file the user picks. The
 * steps can also be called one by one, for bytes that were rendered beforehand.
 */
#include "app/books/ui/finance_statement_output.h"

#include <algorithm>
#include <cctype>

#include "app/shell/ui/document_save_native.h"
#include "app/shell/ui/pdf_document.h"

namespace app {
namespace {

bool endsWithPdf(const std::filesystem::path& path) {
    std::string text = path.filename().string();
    if (text.size() < 4) return false;
    // The cast matters because tolower is undefined for negative char values. "Extrato.PDF"
    // passes, "pdf" is too short.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text.compare(text.size() - 4, 4, ".pdf") == 0;
}

} // namespace

QByteArray financeStatementPdf(const FinanceStatementInput& input) {
    return renderPdf(financeStatementDocument(input), PdfTheme::standard());
}

bool deliverFinanceStatement(const FinanceStatementInput& input, bool print, QWidget* parent,
                             const PrintServices& services) {
    // The PDF is rendered before a dialog opens, so a rendering failure comes first and cancelling
    // does not save the work.
    return deliverFinanceStatementPdf(financeStatementPdf(input), financeStatementFileName(input.filter), print, parent,
                                      services);
}

bool deliverFinanceStatementPdf(const QByteArray& bytes, const std::string& name, bool print, QWidget* parent,
                                const PrintServices& services) {
    if (print) {
        const QString jobName = QString::fromStdString(name);
        return services.printPdf ? services.printPdf(bytes, jobName, parent) : printPdf(bytes, jobName, parent);
    }
    const auto path = chooseFinanceStatementPath(name);
    if (!path) return false;
    writeDocumentFile(*path, bytes);
    return true;
}

std::optional<std::filesystem::path> chooseFinanceStatementPath(const std::string& name) {
    auto path = chooseSaveLocation(name, {{"PDF", {"pdf"}}});
    // Appends rather than replacing the extension: "maio.2024" becomes "maio.2024.pdf", not
    // "maio.pdf".
    if (path && !endsWithPdf(*path)) *path += ".pdf";
    return path;
}

} // namespace app
