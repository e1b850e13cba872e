#pragma once

class QWidget;

namespace app {

struct DeclarationEditorHost;

// The deduction part of the declaration page's information card: the tiles
// of the extended sections and one collapsible list per kind of deduction
// row. Built anew from the host's draft at every rebuild of the page.
QWidget* deductionSections(const DeclarationEditorHost& host);

// The business part that follows it: wages, the year's disposals, the main
// customers and suppliers with their book totals, and the rents. Empty for
// a salary declaration.
QWidget* businessSections(const DeclarationEditorHost& host);

} // namespace app
