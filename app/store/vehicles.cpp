/*
 * Turns stored JSON into checked vehicle and attachment values and back, and ties three enums to
 * their stored codes and labels. The tables at the top serve lookups, lists and labels alike: an
 * enum value is the index of its row, so tables and enums must keep the same order. Reading a
 * vehicle first pulls the fields out, where wrong JSON types fail, and checks each attachment on
 * its own; limits, links and event contents are checked afterwards. Writing goes back through the
 * same tables, and comparing two vehicles compares their written form.
 */
#include "app/store/vehicles.h"
#include "app/store/record_names.h"

#include <array>

#include "app/i18n/app_language.h"
#include "app/i18n/refusal.h"
#include "core/civil_time.h"
#include "core/errors.h"
#include "core/text.h"

namespace app {

namespace {

// The row holds no enum value: its position in the array is the link to the enumerator.
struct Labelled {
    std::string_view code;
    std::string_view portuguese;
    std::string_view japanese;
};

// VehiclePurpose::business has the value 2, so it reads the third row. A row moved here without
// moving the enumerator would give stored records another meaning.
constexpr std::array<Labelled, 4> purposes = {{
    {"resale", "Veículo da loja • destinado à venda", "販売用・商品在庫"},
    {"customer", "Veículo do cliente • serviços", "お客様の車両・作業"},
    {"business", "Uso profissional da empresa • bem", "事業使用・固定資産"},
    {"personal", "Uso particular do proprietário", "事業主の私用車"},
}};

// Codes and labels are fetched by index without a range check, so an enumerator added to
// VehicleCondition needs its row here.
constexpr std::array<Labelled, 5> conditions = {{
    {"running", "Funcionando", "走行可能"},
    {"accident", "Batido", "事故車"},
    {"mechanical", "Problema mecânico", "機械的不具合"},
    {"preparing", "Em preparação", "整備中"},
    {"ready", "Pronto para venda ou entrega", "販売・引渡し準備完了"},
}};

// The fourth code is "export" while its enumerator is exportation; position alone joins them. The
// Portuguese column carries the Japanese term as well.
constexpr std::array<Labelled, 6> documents = {{
    {"registered", "登録中 • Registrado", "登録中"},
    {"temporaryCancellation", "一時抹消 • Baixa temporária", "一時抹消"},
    {"permanentCancellation", "永久抹消 • Baixa definitiva", "永久抹消"},
    {"export", "輸出 • Exportação", "輸出"},
    {"dismantling", "解体 • Desmontagem", "解体"},
    {"transfer", "名義変更 • Transferência", "名義変更"},
}};

// Finds the row by exact, case-sensitive match and returns its index as the enum: "export" sits at
// index 3 and gives exportation. `what` serves the error text alone.
template <typename Enum, std::size_t N>
Enum fromCode(const std::array<Labelled, N>& table, std::string_view code, const char* what) {
    for (std::size_t i = 0; i < N; ++i) {
        if (table[i].code == code) {
            return static_cast<Enum>(i);
        }
    }
    throw core::ArgumentError(std::string("Unknown ") + what + " code", std::string(code));
}

// The table is used for its length alone: 0 to N - 1 are cast to the enum.
template <typename Enum, std::size_t N>
std::vector<Enum> allOf(const std::array<Labelled, N>&) {
    std::vector<Enum> values;
    for (std::size_t i = 0; i < N; ++i) values.push_back(static_cast<Enum>(i));
    return values;
}

// Texts and numbers that may be absent: absent or null gives the default, any
// other type is a damaged record.
std::string optionalText(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    if (!value || value->is_null()) return {};
    if (!value->is_string()) throw core::TypeError("Vehicle field \"" + std::string(key) + "\" is not text.");
    return value->get<std::string>();
}

// Absent, null and non-text all fail alike. An empty string passes, so a caller that needs content
// has to test for it, as Vehicle::fromJson does with the name.
std::string requiredText(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    if (!value || !value->is_string()) {
        throw core::TypeError("Vehicle field \"" + std::string(key) + "\" is not text.");
    }
    return value->get<std::string>();
}

const core::Json* optionalList(const core::Json& map, std::string_view key) {
    const core::Json* value = core::find(map, key);
    if (!value || value->is_null()) return nullptr;
    if (!value->is_array()) throw core::TypeError("Vehicle field \"" + std::string(key) + "\" is not a list.");
    return value;
}

[[noreturn]] void refuseIdentification() {
    throw Refusal("Confira a identificação do veículo.");
}

// The length test comes first so that content shorter than the prefix is a mismatch, not a read
// past its end.
bool startsWithBytes(const core::Bytes& bytes, std::initializer_list<std::uint8_t> prefix) {
    if (bytes.size() < prefix.size()) return false;
    std::size_t i = 0;
    for (const auto b : prefix) {
        if (bytes[i++] != b) return false;
    }
    return true;
}

// Takes the result of core::find as it is: a missing key, a value that is not text and a text that
// does not parse all give false.
bool isEventDate(const core::Json* date) {
    return date && date->is_string() && core::DateTime::tryParse(date->get<std::string>()).has_value();
}

} // namespace

std::string_view purposeCode(VehiclePurpose purpose) noexcept { return purposes[static_cast<std::size_t>(purpose)].code; }
std::string_view conditionCode(VehicleCondition condition) noexcept { return conditions[static_cast<std::size_t>(condition)].code; }
std::string_view documentCode(VehicleDocument document) noexcept { return documents[static_cast<std::size_t>(document)].code; }

VehiclePurpose purposeFromCode(std::string_view code) { return fromCode<VehiclePurpose>(purposes, code, "vehicle purpose"); }
VehicleCondition conditionFromCode(std::string_view code) { return fromCode<VehicleCondition>(conditions, code, "vehicle condition"); }
VehicleDocument documentFromCode(std::string_view code) { return fromCode<VehicleDocument>(documents, code, "vehicle document"); }

// Built on the first call and kept, so the returned reference stays valid; the order is that of
// the table.
const std::vector<VehiclePurpose>& vehiclePurposes() {
    static const auto values = allOf<VehiclePurpose>(purposes);
    return values;
}
const std::vector<VehicleCondition>& vehicleConditions() {
    static const auto values = allOf<VehicleCondition>(conditions);
    return values;
}
const std::vector<VehicleDocument>& vehicleDocuments() {
    static const auto values = allOf<VehicleDocument>(documents);
    return values;
}

std::string purposeLabel(VehiclePurpose purpose) {
    const auto& row = purposes[static_cast<std::size_t>(purpose)];
    return vt(row.portuguese, row.japanese);
}
std::string conditionLabel(VehicleCondition condition) {
    const auto& row = conditions[static_cast<std::size_t>(condition)];
    return vt(row.portuguese, row.japanese);
}
std::string documentLabel(VehicleDocument document) {
    const auto& row = documents[static_cast<std::size_t>(document)];
    return vt(row.portuguese, row.japanese);
}

std::string vt(std::string_view portuguese, std::string_view japanese) {
    return AppLanguage::pick(portuguese, japanese);
}

bool vehicleId(const std::optional<std::string>& id) {
    return id.has_value() && isRecordName(*id, RecordKind::vehicle);
}

// --- VehicleAttachment -------------------------------------------------------

VehicleAttachment VehicleAttachment::fromJson(const core::Json& map) {
    if (!map.is_object()) throw core::TypeError("A vehicle attachment is not an object.");
    VehicleAttachment attachment{requiredText(map, "name"), requiredText(map, "mime"), requiredText(map, "data")};
    // The encoded length is limited before decoding, so an oversized text is not decoded.
    // 3,145,728 characters can still decode to 2,359,296 bytes, more than maxBytes, hence the
    // second size check further down.
    if (attachment.data.size() > maxDataChars || attachment.name.find_first_of("/\\") != std::string::npos) {
        throw core::FormatException("Invalid attachment");
    }
    const core::Bytes content = attachment.bytes();
    // The declared type must agree with the first bytes of the content, so a file under the wrong
    // type is refused.
    bool matches = false;
    if (attachment.mime == "application/pdf") {
        matches = startsWithBytes(content, {'%', 'P', 'D', 'F', '-'});
    } else if (attachment.mime == "image/png") {
        // Four of the eight bytes of the PNG signature are compared; the size test asks for room
        // for all eight.
        matches = startsWithBytes(content, {0x89, 0x50, 0x4E, 0x47}) && content.size() >= 8;
    } else {
        // Reached for JPEG and for an unknown type alike. An unknown type with JPEG bytes passes
        // here and is stopped by knownType below.
        matches = startsWithBytes(content, {0xFF, 0xD8});
    }
    if (!matches) {
        throw Refusal("O conteúdo do anexo não corresponde a JPG, PNG ou PDF.");
    }
    const std::size_t nameLength = core::utf16Length(attachment.name);
    const bool knownType = attachment.mime == "image/png" || attachment.mime == "image/jpeg" ||
                           attachment.mime == "application/pdf";
    if (nameLength < 1 || nameLength > 120 || !knownType || content.size() > maxBytes) {
        throw Refusal("Anexo inválido. Use JPG, PNG ou PDF de até 2 MB.");
    }
    return attachment;
}

core::Json VehicleAttachment::toJson() const {
    core::Json map = core::Json::object();
    map["name"] = name;
    map["mime"] = mime;
    map["data"] = data;
    return map;
}

core::Bytes VehicleAttachment::bytes() const {
    // An empty result means the text could not be decoded. fromJson runs through here too, so an
    // attachment it returns has been decoded once already.
    auto decoded = core::base64Decode(data);
    if (!decoded) throw core::FormatException("Invalid base64 data in a vehicle attachment.");
    return std::move(*decoded);
}

bool operator==(const VehicleAttachment& a, const VehicleAttachment& b) {
    return a.name == b.name && a.mime == b.mime && a.data == b.data;
}

// --- Vehicle -----------------------------------------------------------------

Vehicle Vehicle::fromJson(const core::Json& map) {
    if (!map.is_object()) throw core::TypeError("A vehicle record is not an object.");
    Vehicle v;
    v.id = requiredText(map, "id");
    v.name = requiredText(map, "name");
    v.chassis = optionalText(map, "chassis");
    v.plate = optionalText(map, "plate");
    v.year = optionalText(map, "year");
    if (const core::Json* mileage = core::find(map, "mileage"); mileage && !mileage->is_null()) {
        const auto value = core::asInt64(*mileage);
        if (!value) throw core::TypeError("Vehicle field \"mileage\" is not a whole number.");
        v.mileage = *value;
    }
    if (const core::Json* assetId = core::find(map, "assetId"); assetId && !assetId->is_null()) {
        if (!assetId->is_string()) throw core::TypeError("Vehicle field \"assetId\" is not text.");
        v.assetId = assetId->get<std::string>();
    }
    // Events are copied whole, so keys this code does not know survive a read and a write.
    if (const core::Json* events = optionalList(map, "events")) {
        for (const auto& event : *events) {
            if (!event.is_object()) throw core::TypeError("A vehicle event is not an object.");
            v.events.push_back(event);
        }
    }
    v.purpose = purposeFromCode(requiredText(map, "purpose"));
    v.condition = conditionFromCode(requiredText(map, "condition"));
    v.document = documentFromCode(requiredText(map, "document"));
    v.source = optionalText(map, "source");
    v.lot = optionalText(map, "lot");
    v.documentReference = optionalText(map, "documentReference");
    v.notes = optionalText(map, "notes");
    // Sum of the decoded sizes. Two attachments of the full 2,097,152 bytes reach
    // maxAttachmentBytes exactly and still pass; one byte more does not.
    std::size_t attachmentBytes = 0;
    if (const core::Json* attachments = optionalList(map, "attachments")) {
        for (const auto& element : *attachments) {
            v.attachments.push_back(VehicleAttachment::fromJson(element));
            // Counted before the limit on their number, so the decoded size is
            // known once every attachment was read.
            attachmentBytes += v.attachments.back().bytes().size();
        }
    }

    const auto within = [](const std::string& text, std::size_t limit) { return core::utf16Length(text) <= limit; };
    // One message covers all these limits. They are tested after the fields are read, so a wrong
    // type or an unknown code is reported first. The name must hold more than blanks but is kept
    // untrimmed; mileage may be 0 to 99,999,999, both included.
    if (v.attachments.size() > maxAttachments || attachmentBytes > maxAttachmentBytes ||
        !vehicleId(v.id) || core::trim(v.name).empty() || !within(v.name, 120) ||
        !within(v.chassis, 80) || !within(v.plate, 40) || !within(v.year, 20) || v.mileage < 0 ||
        v.mileage > 99'999'999 || !within(v.notes, 2000) || !within(v.source, 120) ||
        !within(v.lot, 80) || !within(v.documentReference, 250)) {
        refuseIdentification();
    }
    if (v.assetId && !isRecordName(*v.assetId, RecordKind::asset)) {
        throw core::FormatException("Invalid asset link");
    }
    if (v.events.size() > maxEvents) throw core::FormatException("Invalid vehicle event");
    for (const auto& event : v.events) {
        // A missing basis becomes nullopt, so the test below refuses it together with one that is
        // not a whole number. Zero is accepted.
        const core::Json* basis = core::find(event, "basis");
        const auto whole = basis ? core::asInt64(*basis) : std::nullopt;
        if (!isEventDate(core::find(event, "date")) || !whole || *whole < 0) {
            throw core::FormatException("Invalid vehicle event");
        }
    }
    return v;
}

core::Json Vehicle::toJson() const {
    core::Json map = core::Json::object();
    map["usage"] = "commercial";
    map["id"] = id;
    map["name"] = name;
    map["chassis"] = chassis;
    map["plate"] = plate;
    map["year"] = year;
    map["mileage"] = mileage;
    map["purpose"] = std::string(purposeCode(purpose));
    map["condition"] = std::string(conditionCode(condition));
    map["document"] = std::string(documentCode(document));
    map["source"] = source;
    map["lot"] = lot;
    map["documentReference"] = documentReference;
    map["notes"] = notes;
    core::Json list = core::Json::array();
    for (const auto& attachment : attachments) list.push_back(attachment.toJson());
    map["attachments"] = std::move(list);
    // No link is written as null rather than left out, so each vehicle has the same set of keys,
    // and fromJson reads null as no link.
    map["assetId"] = assetId ? core::Json(*assetId) : core::Json(nullptr);
    core::Json eventList = core::Json::array();
    for (const auto& event : events) eventList.push_back(event);
    map["events"] = std::move(eventList);
    return map;
}

// Goes through the stored form, so a field takes part once toJson writes it. The cost grows with
// the attachments, whose base64 text is written out for both sides.
bool operator==(const Vehicle& a, const Vehicle& b) {
    return core::compactJson(a.toJson()) == core::compactJson(b.toJson());
}

} // namespace app
