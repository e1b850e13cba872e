#pragma once

#include <optional>
#include <string>

#include "app/home/home_books.h"
#include "app/store/record_set.h"

namespace app {

// The books after a write, worked out from the books held just before it
// and the records it wrote (each name with its text as written), without
// reading the others again: on a large book a whole re-read costs seconds,
// a write touches a few records. `mark` is the store's change mark after
// the write. None when the write holds a kind of record this cannot place
// (the caller then reads the books whole). The result shows what a whole
// re-read would, up to the order of entries of the same date and of other
// records, which the folder itself does not fix. The derived views (the
// dashboard's figures, the years) take each written record's old share away
// and add its new one, without a pass over the books.
std::optional<HomeBooks> patchedBooks(const HomeBooks& held, const RecordSet& written, Ledger& ledger,
                                      std::string mark);

} // namespace app
