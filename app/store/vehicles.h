#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto.h"
#include "core/json.h"

namespace app {

enum class VehiclePurpose { resale, customer, business, personal };
enum class VehicleCondition { running, accident, mechanical, preparing, ready };
enum class VehicleDocument {
    registered,
    temporaryCancellation,
    permanentCancellation,
    exportation, // stored as "export"
    dismantling,
    transfer,
};

// Stored codes, and the lookups that refuse an unknown code with an
// ArgumentError naming the value.
std::string_view purposeCode(VehiclePurpose purpose) noexcept;
std::string_view conditionCode(VehicleCondition condition) noexcept;
std::string_view documentCode(VehicleDocument document) noexcept;
VehiclePurpose purposeFromCode(std::string_view code);
VehicleCondition conditionFromCode(std::string_view code);
VehicleDocument documentFromCode(std::string_view code);

const std::vector<VehiclePurpose>& vehiclePurposes();
const std::vector<VehicleCondition>& vehicleConditions();
const std::vector<VehicleDocument>& vehicleDocuments();

// Labels in the user's language.
std::string purposeLabel(VehiclePurpose purpose);
std::string conditionLabel(VehicleCondition condition);
std::string documentLabel(VehicleDocument document);

// The Japanese text in Japanese, otherwise the Portuguese text translated.
std::string vt(std::string_view portuguese, std::string_view japanese);

// "veiculo-" + 32 lowercase hex + ".json"; false for nullopt.
bool vehicleId(const std::optional<std::string>& id);

// A picture or PDF kept with a vehicle record, as standard base64.
struct VehicleAttachment {
    static constexpr std::size_t maxDataChars = 3'145'728;
    static constexpr std::size_t maxBytes = 2'097'152;

    std::string name;
    std::string mime; // "image/png", "image/jpeg" or "application/pdf"
    std::string data;

    static VehicleAttachment fromJson(const core::Json& map);
    core::Json toJson() const;
    // Decoded anew on every call.
    core::Bytes bytes() const;
};

// One vehicle of the vehicle book ("veiculo-" + 32 hex + ".json"). Money,
// stock and purpose history live in entries and purpose events.
struct Vehicle {
    static constexpr std::size_t maxAttachments = 6;
    static constexpr std::size_t maxAttachmentBytes = 4'194'304;
    static constexpr std::size_t maxEvents = 100;

    std::string id;
    std::string name;
    std::string chassis;
    std::string plate;
    std::string year; // the model year as typed
    std::int64_t mileage = 0;
    VehiclePurpose purpose = VehiclePurpose::resale;
    VehicleCondition condition = VehicleCondition::running;
    VehicleDocument document = VehicleDocument::registered;
    std::string source;
    std::string lot;
    std::string documentReference;
    std::string notes;
    std::vector<VehicleAttachment> attachments;
    std::optional<std::string> assetId;
    std::vector<core::Json> events; // purpose events, carried as read

    // Reads and checks a record. Wrong JSON types fail with TypeError, an
    // unknown enum code with ArgumentError, broken limits with FormatException.
    static Vehicle fromJson(const core::Json& map);
    // The stored form, keys in the record's fixed order.
    core::Json toJson() const;

    friend bool operator==(const Vehicle& a, const Vehicle& b);
};

bool operator==(const VehicleAttachment& a, const VehicleAttachment& b);

} // namespace app
