/*
 * Maps a contact to its record file name and decodes it from JSON; file naming and name comparison
 * share one folding, so two names that compare equal within a kind also share a file.
 */
#include "app/store/contact.h"

#include "core/crypto.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

std::string comparable(std::string_view name) {
    return core::toLowerUnicode(core::trim(name));
}

} // namespace

std::string contactIdentity(std::string_view name, bool isCustomer) {
    // For example, " Ana " as a customer hashes "cliente:ana"; the kind in front gives a supplier
    // of the same name a different file.
    const std::string key = std::string(isCustomer ? "cliente" : "fornecedor") + ":" + comparable(name);
    return "contato-" + core::wifiFingerprint(key).substr(0, 32) + ".json";
}

std::string Contact::id() const {
    return stableId ? *stableId : contactIdentity(name, isCustomer);
}

bool sameContactName(std::string_view a, std::string_view b) {
    return comparable(a) == comparable(b);
}

Contact contactFromRecord(const core::Json& record) {
    if (!record.is_object()) throw core::TypeError("A contact record must be a JSON object");
    Contact contact;
    contact.name = core::requireString(record, "name");
    contact.isCustomer = core::requireBool(record, "isCustomer");
    // An explicit null counts as absent, so id() then falls back to the name-derived file.
    if (const core::Json* stable = core::find(record, "stableId"); stable != nullptr && !stable->is_null()) {
        if (!stable->is_string()) throw core::TypeError("Contact key \"stableId\" is not a text");
        contact.stableId = stable->get<std::string>();
    }
    return contact;
}

} // namespace app
