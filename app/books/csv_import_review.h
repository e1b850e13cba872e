#pragma once

#include <functional>
#include <string>

#include "app/books/csv_import_state.h"

namespace app {

class Ledger;

// Writes the line under review as its choices say, with its statement
// mark, and moves on to the next open line (the view has already checked
// the part-paid field). Refusals are core::FormatException with translated
// texts and leave the line, its fields and the counters as they were. The
// state moves on before the line's records and progress are written together,
// so a failure to write them (a disk error) leaves it moved on: a caller that
// keeps the state across such a failure works on a copy, as the page does.
// onChanged is the home's refresh; when it fails the line stays saved and
// the error says so.
void confirmLine(CsvImportState& state, Ledger& ledger, const std::function<void()>& onChanged);

// The last step of confirmLine: tells the other pages of the change; when
// that fails the line stays saved and the error says so. For a confirm whose
// store work ran elsewhere (on a worker, with onChanged left empty).
void announceConfirmed(CsvImportState& state, const std::function<void()>& onChanged);

// "Abrir outro arquivo" of the completion summary: back to the mapping
// without a file.
void openAnotherFile(CsvImportState& state);

} // namespace app
