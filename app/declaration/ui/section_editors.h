#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/store/entry.h"

class QWidget;

namespace app {

struct DeclarationEditorHost;

// The actions of the declaration page that hand a section of the return to
// its dialog, or change one detail row, and store the answer through the
// host. Each works on a deep copy of the draft taken when it starts;
// a cancelled dialog changes nothing.

// The blue-return settings (preferBlue after the questionnaire chose blue).
void editAoiroRegime(const DeclarationEditorHost& host, bool preferBlue = false);
// Whether the dialog of an extended section is part of this build.
bool extendedSectionAvailable(std::string_view section);
void editExtendedSection(const DeclarationEditorHost& host, std::string_view section);

// The delete confirmation of one row: true only for "Excluir".
bool confirmDelete(QWidget* parent, const std::string& label);
void deleteDeduction(const DeclarationEditorHost& host, const std::string& kind, std::size_t index,
                     const std::string& label);
void restoreOrdinaryMedical(const DeclarationEditorHost& host);

// One customer, supplier ("revenue_rows", "purchase_rows") or rent ("rent")
// row in the row editor; none: a new row.
void editBusinessDetail(const DeclarationEditorHost& host, const std::string& key,
                        std::optional<std::size_t> index = std::nullopt, std::vector<std::string> marked = {});
void deleteBusinessDetail(const DeclarationEditorHost& host, const std::string& key, std::size_t index,
                          const std::string& label);
// The list dialog of the main customers or suppliers ("revenue_rows",
// "purchase_rows"), each row in the page's row editor.
void editCounterpartyList(const DeclarationEditorHost& host, const std::string& key, bool highlight = false);
// The employees' wage rows; a wage entry sent back is classified instead.
void editWages(const DeclarationEditorHost& host, bool highlight = false);
// The disposal review of the asset at index among those disposed of in the
// projection's year.
void reviewDisposal(const DeclarationEditorHost& host, std::size_t index);

// The statement line of one book entry for this declaration only.
void classify(const DeclarationEditorHost& host, const Entry& entry);

} // namespace app
