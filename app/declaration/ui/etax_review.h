#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include "app/declaration/ui/review_output.h"
#include "app/forms/etax_document.h"
#include "app/forms/etax_graphic.h"
#include "app/store/ledger.h"
#include "core/json.h"

class QWidget;

namespace app {

class EtaxLedgerProjection;
struct DeclarationBooks;

// What the review shows, built once off the UI thread: the preview
// projection, the result whose forms are shown (the draft forms' in draft
// mode), the sections left out, the field list and the drawn pages.
struct ReviewMaterial {
    std::shared_ptr<const EtaxLedgerProjection> preview;
    core::Json result;
    bool draft = false;
    std::vector<std::string> omitted;
    std::vector<FiscalFormRecord> fields;
    std::vector<FiscalGraphicPage> pages;
};

// Evaluates the draft once more in preview mode over the books given and
// draws its forms (draft
// forms while the input is incomplete: up to 29 more engine runs, each
// counted in progress). None when no forms can be had. Throws when cancel
// is set, or when the paper document, the field table or the form models
// are refused. Runs on any thread.
std::optional<ReviewMaterial> prepareReview(const Ledger& ledger, const DeclarationBooks& books, int year,
                                            const core::Json& draft, const std::atomic<bool>& cancel,
                                            std::atomic<int>& progress);

// The dialog "Conferir declaração": true when the user pressed "Confirmo
// estes dados", false for every other way of closing.
bool showFiscalReview(QWidget* parent, const ReviewMaterial& material, bool allowConfirm, const ReviewOutput& output);

} // namespace app
