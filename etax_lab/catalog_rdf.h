#pragma once

#include <string>
#include <vector>

namespace etax {

// One part of the document as the catalogue describes it: its RDF id and the
// part (a form code, "DATA", "IT", ...).
struct CatalogResource {
    std::string id;
    std::string part;
};

// The CATALOG element: the RDF description of the document's data part, its
// IT header and its forms in FORM_SEC order.
class CatalogRdf {
public:
    // FormatException at the first broken rule.
    static void validate(const std::vector<std::string>& forms, const std::vector<CatalogResource>& resources);
    // Validates, then the lines of the element joined by line feeds (none
    // after the last).
    static std::string write(const std::vector<std::string>& forms, const std::vector<CatalogResource>& resources);
};

// The catalogue of the KOA110 fragment alone.
class ExperimentalCatalog {
public:
    static std::string toXml();
};

} // namespace etax
