#pragma once

#include <array>
#include <string>
#include <string_view>

#include "core/json.h"
#include "etax_lab/koa110_adapter.h"
#include "etax_lab/koa110_xml_writer.h"

namespace etax {

// The placeholder taxpayer identity of the experimental documents: eleven
// one-line texts, kept exactly as given. Every writer reads it for the IT
// header and for the softNM, sakuseiNM and sakuseiDay of its forms.
class SyntheticIdentity {
public:
    static constexpr std::array<std::string_view, 11> keys = {
        "procedure", "procedure_version", "it_version", "office_code", "office_name", "user_id",
        "name",      "address",           "creation_date", "software", "creator"};

    // Refuses (FormatException, Koa110Exception "invalid_xml_character" or the
    // date refusal) an identity that is not the synthetic 2026 one.
    static SyntheticIdentity parse(const core::Json& identity);

    // One of the eleven keys; any other is a StateError.
    const std::string& operator[](std::string_view key) const;
    Koa110Metadata metadata() const;
    // The IT header: seven lines joined by line feeds, none after the last.
    std::string toXml() const;

private:
    SyntheticIdentity() = default;
    std::array<std::string, 11> values_;
};

// The DATA / RKO0010 envelope around the KOA110 element of the fragment: the
// base text that every higher writer extends.
class EtaxStructureWriter {
public:
    std::string write(const Koa110Document& document, const SyntheticIdentity& identity) const;
};

} // namespace etax
