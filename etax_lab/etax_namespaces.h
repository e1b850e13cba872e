#pragma once

#include <string_view>

namespace etax {

// The published namespaces of the e-Tax documents, the only place they are
// spelled.
inline constexpr std::string_view shotokuNamespace = "http://xml.e-tax.nta.go.jp/XSD/shotoku";
inline constexpr std::string_view generalNamespace = "http://xml.e-tax.nta.go.jp/XSD/general";
inline constexpr std::string_view rdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";

} // namespace etax
