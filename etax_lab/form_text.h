#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "core/json.h"

namespace etax {

class SyntheticIdentity;

// Small text pieces that the 2026 form writers share.

// The element holding a value "as given": an integer in decimal, a text
// escaped. Any other kind of value is an internal error.
std::string valueField(std::string_view code, const core::Json& value);

// "<CODE VR=\"version\" id=\"id\" softNM=... sakuseiNM=... sakuseiDay=...>"
// with the identity's software, creator and creation date escaped.
std::string formStartTag(std::string_view code, std::string_view version, std::string_view id,
                         const SyntheticIdentity& identity);

// Whether name is a six-character form code: three capitals and three digits.
bool isFormCode(std::string_view name) noexcept;

// Puts the form directly before the first form start tag "<CODE " whose code
// the test accepts, else at the end of CONTENTS; a document without
// "</CONTENTS>" is returned unchanged.
std::string insertFormBefore(std::string document, std::string_view form,
                             const std::function<bool(std::string_view code)>& followsForm);

// Removes every form "<code ...>...</code>" (an earlier statement).
void removeEveryForm(std::string& document, std::string_view code);

// Removes every "<code>text</code>" whose text holds no markup.
void removeEveryTextElement(std::string& document, std::string_view code);

// Replaces every "<code>text</code>" by element.
void replaceEveryTextElement(std::string& document, std::string_view code, std::string_view element);

// The era parts of a date ("<gen:era>..</gen:era><gen:yy>..</gen:yy><gen:mm>..
// </gen:mm><gen:dd>..</gen:dd>") keeping only the parts asked for; era and
// year go together.
std::string trimmedEraDate(std::string parts, bool eraYear, bool month, bool day);

// Rewrites the first CATALOG from the forms that the document holds, in
// document order: every start tag "<CODE " of a form code that isForm accepts
// and that carries a non-empty id="..." in the same tag.
std::string rebuildCatalog(std::string document, const std::function<bool(std::string_view code)>& isForm);

} // namespace etax
