#include "app/books/finance_statement_pdf.h"

#include "app/i18n/formats.h"
#include "app/i18n/app_language.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {
namespace {

constexpr const char* kMinusSign = "\u2212";
constexpr const char* kYenSign = "\u00A5";
constexpr double kSectionGap = 12;
constexpr char32_t kSoftHyphen = U'\u00AD';
constexpr double amountWidth = 112;

// Figures are printed in the standard bold face, which has no true minus sign.
std::string withHyphenMinus(std::string text) {
    const std::string minus = kMinusSign;
    for (auto at = text.find(minus); at != std::string::npos; at = text.find(minus, at + 1)) text.replace(at, minus.size(), "-");
    return text;
}

// Cells wrap at word boundaries only, so a long run without one (a bank
// reference, an address) would be cut at the cell's edge. A soft hyphen every
// few characters of such a run lets it wrap instead; it stays invisible
// unless the line breaks there, and unlike a zero-width space the document
// fonts have a glyph for it.
std::string breakableText(const std::string& text) {
    constexpr int longestRun = 20;
    std::string out;
    out.reserve(text.size());
    int run = 0;
    for (const char32_t c : core::codePoints(text)) {
        const bool breaks = core::isTrimSpace(c) || c == U'-' || c == U'/' || c == kSoftHyphen || c >= 0x2E80;
        if (breaks) {
            run = 0;
        } else if (++run > longestRun) {
            core::appendUtf8(out, kSoftHyphen);
            run = 1;
        }
        core::appendUtf8(out, c);
    }
    return out;
}

pdf::Cell cellOf(std::size_t column, std::string text) {
    const bool amount = column == 2 || (column > 2 && text.rfind(kYenSign, 0) == 0);
    if (!amount) return pdf::Cell{breakableText(text)};
    return pdf::Cell{withHyphenMinus(std::move(text)), pdf::Face::figures};
}

std::vector<pdf::Cell> rowOf(std::vector<std::string> texts) {
    std::vector<pdf::Cell> cells;
    cells.reserve(texts.size());
    for (std::size_t c = 0; c < texts.size(); ++c) cells.push_back(cellOf(c, std::move(texts[c])));
    return cells;
}

pdf::Column column(const char* title, pdf::ColumnWidth width, pdf::Align align = pdf::Align::left) {
    return pdf::Column{tr(title), width, align};
}

pdf::Column amountColumn(const char* title) {
    return column(title, pdf::ColumnWidth::points(amountWidth), pdf::Align::right);
}

pdf::Paragraph heading(std::string text) { return pdf::Paragraph{std::move(text), {11, pdf::Face::bold}}; }
pdf::Paragraph line(std::string text) { return pdf::Paragraph{std::move(text), {9.5}}; }

pdf::Table balances(const FinanceStatementInput& input, const core::DateTime& end) {
    pdf::Table table;
    table.columns = {column("Conta", pdf::ColumnWidth::share(3)), column("Tipo", pdf::ColumnWidth::share(2)),
                     amountColumn("Saldo ¥")};
    for (const auto& account : input.accounts)
        table.rows.push_back(
            rowOf({account.name, tr(accountKindLabel(account.kind)), yen(input.book->balance(account.id, end))}));
    return table;
}

pdf::Table statement(const FinanceStatementInput& input) {
    pdf::Table table;
    table.columns = {column("Data", pdf::ColumnWidth::points(78)), column("Descrição", pdf::ColumnWidth::share(1)),
                     amountColumn("Movimento ¥")};
    table.rows.reserve(input.rows.size());
    for (const auto& row : input.rows) table.rows.push_back(rowOf({reportDate(row.date), row.text, yen(row.amount)}));
    return table;
}

pdf::Table creditOperations(const FinanceStatementInput& input) {
    pdf::Table table;
    table.columns = {column("Operação", pdf::ColumnWidth::share(1)), column("Tipo", pdf::ColumnWidth::points(70)),
                     amountColumn("Total ¥"), amountColumn("Quitado ¥"), amountColumn("Falta ¥")};
    for (const auto& entry : input.entries) {
        if (entry.cashMovement) continue;
        table.rows.push_back(rowOf({entry.description, tr(entry.isIncome ? "Receber" : "Pagar"), yen(entry.amount),
                                    yen(input.book->paid(entry)), yen(input.book->remaining(entry))}));
    }
    return table;
}

std::string titleOf(const FinanceFilter& filter) {
    const std::string month = filter.month ? " / " + std::to_string(*filter.month) : "";
    return tr("Tolvek · Contas e pagamentos · {0}{1}", {std::to_string(filter.year), month});
}

} // namespace

pdf::Document financeStatementDocument(const FinanceStatementInput& input) {
    if (!input.book) throw core::ArgumentError("A statement needs the book it is taken from");
    const FinanceBook& book = *input.book;
    const core::DateTime end = periodEnd(input.filter);

    pdf::Document doc;
    doc.page = pdf::PageFormat::a4(pdf::Orientation::landscape);
    doc.title = titleOf(input.filter);
    auto& blocks = doc.blocks;
    blocks.push_back(pdf::Paragraph{doc.title, {14, pdf::Face::bold}});
    blocks.push_back(pdf::Spacer{4});
    const std::string scope =
        input.filter.account.empty() ? tr("Todas as contas") : accountName(book, input.filter.account);
    // The usage is named by its stored code on purpose: it says which books
    // the document was taken from, whatever the language.
    // The mode as the user reads it, not its stored code.
    blocks.push_back(line(tr("Modo: {0} · {1}", {usageLabel(Usage::commercial), scope})));
    blocks.push_back(line(tr("Saldos até {0}. Sem conta não integra saldos individuais.", {reportDate(end)})));
    blocks.push_back(pdf::Spacer{4});
    blocks.push_back(balances(input, end));

    blocks.push_back(pdf::Spacer{kSectionGap});
    blocks.push_back(heading(tr("Extrato da conta · Transferências entre contas não são receitas ou despesas.")));
    blocks.push_back(pdf::Spacer{4});
    blocks.push_back(statement(input));

    blocks.push_back(pdf::Spacer{kSectionGap});
    blocks.push_back(heading(tr("Operações a prazo · Saldo atual a quitar (não é uma apuração fiscal)")));
    blocks.push_back(pdf::Spacer{4});
    blocks.push_back(creditOperations(input));

    const auto problems = book.problems();
    if (!problems.empty()) blocks.push_back(pdf::Spacer{6});
    for (const auto& problem : problems) blocks.push_back(line(problem));
    return doc;
}

std::string financeStatementFileName(const FinanceFilter& filter) {
    const std::string month = filter.month ? std::to_string(*filter.month) : tr("ano");
    return "Tolvek-contas-" + std::to_string(filter.year) + "-" + month + ".pdf";
}

} // namespace app
