#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QWidget>

#include "app/reports/fiscal_figures.h"
#include "app/shell/pdf_model.h"
#include "app/store/ui/page_context.h"
#include "core/json.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace app {

// "Dados fiscais do ano": how the income is received and the 26 figures the
// books cannot produce, stored in the year's fiscal map beside the keys of
// other writers; the conference sheets of the national and resident tax and,
// for 2025, the national first sheet over its page image. Reads and writes
// run on the page's background runner.
class FiscalDetails : public QWidget {
    Q_OBJECT

public:
    FiscalDetails(PageContext context, int year, std::vector<int> years, std::optional<std::int64_t> businessRevenue,
                  std::optional<std::int64_t> businessIncome, int reloadCounter, QWidget* parent = nullptr);

    // The caller's books may have changed: read again unless edits are open.
    void setReloadCounter(int counter);

    int year() const { return year_; }
    bool busy() const { return busy_; }
    bool loaded() const { return loaded_; }
    bool dirty() const;
    const core::Json& saved() const { return saved_; }
    QString message() const;

    void chooseYear(int year);
    void save();
    void conferenceSheet(FiscalSection section, bool print);
    void previewNational();

signals:
    // A read, save or sheet ended (tests wait on it).
    void settled();

private:
    void load(bool preserveDraft = false);
    void setBusy(bool busy);
    void showSaved();
    void setMessage(const std::string& text);
    void rebuild(bool keepTyped = false);
    void updateState();
    QWidget* section(FiscalSection section, const std::string& help);
    bool hasOutput(FiscalSection section) const;
    std::optional<std::string> fieldProblem(const FiscalField& field) const;

    PageContext context_;
    int year_;
    std::vector<int> years_;
    std::optional<std::int64_t> businessRevenue_, businessIncome_;
    int reloadCounter_;
    core::Json saved_ = core::Json::object();
    bool busy_ = true;
    bool loaded_ = false;
    std::int64_t incomeProfile_ = 0;
    std::string message_;

    std::map<std::string, QLineEdit*> inputs_;
    std::map<std::string, QLabel*> problems_;
    QVBoxLayout* column_ = nullptr;
    QComboBox* yearChoice_ = nullptr;
    QComboBox* profileChoice_ = nullptr;
    QLabel* messageLine_ = nullptr;
    QWidget* form_ = nullptr;
    QWidget* progress_ = nullptr;
    QLabel* profileHint_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    std::vector<std::pair<QPushButton*, FiscalSection>> sheetButtons_;
    QPushButton* nationalMirrorButton_ = nullptr;
    std::vector<QWidget*> editable_;
};

// The first sheet of the 2025 national return: the saved figures over its
// page image on one A4 page.
QByteArray nationalMirror2025Pdf(const core::Json& fiscalYear);

// The conference sheet of the national or the resident tax: the saved
// income figures and those of the sheet's own section.
pdf::Document fiscalConferenceSheetDocument(FiscalSection section, int year, const core::Json& fiscalYear);
QByteArray fiscalConferenceSheetPdf(FiscalSection section, int year, const core::Json& fiscalYear);

} // namespace app
