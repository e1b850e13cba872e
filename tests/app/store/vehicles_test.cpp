/*
 * Checks how a vehicle record and its attachments are read from JSON, which input is refused and
 * with what message, and how labels follow the chosen language. The limit cases take one small
 * valid record and replace a single key, so a refusal can be put down to that key. The two table
 * tests turn the outcome of a read into text, either the message or kAccepted, and compare it with
 * the expected text. Messages are translated when they are raised, so the Portuguese texts
 * expected here depend on the language selected at that moment, which the last test switches and
 * then puts back.
 */
#include "app/store/vehicles.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/i18n/app_language.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "support/user_refusals.h"

namespace app {
namespace {

// A well-formed id has the prefix, 32 lowercase hex digits and the extension. Tests that need a
// bad id vary one of these parts.
const std::string kVehiclesId = "veiculo-0123456789abcdef0123456789abcdef.json";
// Several fields share this one text, so a failing comparison does not tell which field was
// refused; the trace with the case's name does.
const std::string kIdentification = "Confira a identificação do veículo.";

// Leaves out the keys that have defaults, such as mileage, notes and events, so that reading it
// exercises those defaults. The id has none: a record without it fails to read.
core::Json minimalRecord() {
    return core::Json{{"id", kVehiclesId}, {"name", "Prius 2019"}, {"purpose", "resale"},
                      {"condition", "running"}, {"document", "registered"}};
}

// Works on a fresh copy each time, so cases cannot affect one another. The assignment replaces a
// key that is there, like name, and adds one that is not, like events.
core::Json withKey(const char* key, core::Json value) {
    core::Json record = minimalRecord();
    record[key] = std::move(value);
    return record;
}

// Standard base64 of a file of that size beginning with the given magic bytes.
std::string fileData(core::Bytes magic, std::size_t size) {
    // The resize pads with spaces or cuts. The 8-byte PNG signature at size 20 gets 12 spaces
    // after it, while at size 7 it loses its last byte and is no longer a PNG.
    magic.resize(size, 0x20);
    return core::base64Encode(magic);
}

const core::Bytes kJpeg = {0xFF, 0xD8};
// The whole eight-byte signature counts: a file of exactly these bytes is accepted and one of the
// first seven is refused.
const core::Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

core::Json attachment(std::string name, std::string mime, std::string data) {
    return core::Json{{"name", std::move(name)}, {"mime", std::move(mime)}, {"data", std::move(data)}};
}

TEST(VehicleTest, MinimalRecordReadsDefaultsAndWritesEveryKeyInOrder) {
    const Vehicle v = Vehicle::fromJson(minimalRecord());
    EXPECT_EQ(v.mileage, 0);
    EXPECT_TRUE(v.chassis.empty() && v.notes.empty() && v.attachments.empty() && v.events.empty());
    EXPECT_FALSE(v.assetId.has_value());
    // Compares the text itself, which fixes the key order as well as the values. Keys missing from
    // the input are written with their defaults, an absent asset link becomes null, and usage is
    // written although the input has no such key.
    EXPECT_EQ(core::compactJson(v.toJson()),
              R"({"usage":"commercial","id":")" + kVehiclesId +
                  R"(","name":"Prius 2019","chassis":"","plate":"","year":"","mileage":0,"purpose":"resale",)"
                  R"("condition":"running","document":"registered","source":"","lot":"","documentReference":"",)"
                  R"("notes":"","attachments":[],"assetId":null,"events":[]})");
}

TEST(VehicleTest, FullRecordRoundTripsToTheSameText) {
    core::Json record = minimalRecord();
    record["purpose"] = "business";
    // The stored code is "export", which is a C++ keyword and so cannot be the enumerator's name;
    // the value reads as exportation.
    record["document"] = "export";
    record["mileage"] = 99'999'999;
    record["assetId"] = "bem-0123456789abcdef0123456789abcdef.json";
    record["attachments"] = core::Json::array({attachment("nota.pdf", "application/pdf", fileData(core::toBytes("%PDF-"), 10))});
    record["events"] = core::Json::array({core::Json{{"from", "resale"}, {"to", "business"},
                                                     {"date", "2026-04-01T10:00:00"}, {"basis", 0}, {"extra", true}}});
    // A key the record does not know. Reading accepts it and writing leaves it out, as the last
    // check of this test shows.
    record["wifiRevision"] = 5;
    const Vehicle first = Vehicle::fromJson(record);
    EXPECT_EQ(first.document, VehicleDocument::exportation);
    // Compares the first reading with a reading of its own output, since the input text lacks the
    // defaults and carries an unknown key and so would differ.
    const Vehicle second = Vehicle::fromJson(first.toJson());
    EXPECT_EQ(first, second);
    EXPECT_EQ(core::compactJson(first.toJson()), core::compactJson(second.toJson()));
    // Five bytes of PDF marker padded to ten come back as ten, so the content survives two
    // readings and one writing.
    EXPECT_EQ(second.attachments[0].bytes().size(), 10u);
    EXPECT_EQ(core::find(second.toJson(), "wifiRevision"), nullptr);
}

TEST(VehicleTest, LimitsOfTheRecord) {
    const auto events = [](std::size_t count) {
        core::Json list = core::Json::array();
        // Events without from and to are accepted, and so is a date without a time, because the
        // case of 100 such events passes.
        for (std::size_t i = 0; i < count; ++i) list.push_back(core::Json{{"date", "2026-01-01"}, {"basis", 1}});
        return list;
    };
    const auto attachments = [](std::size_t count, std::size_t size) {
        core::Json list = core::Json::array();
        for (std::size_t i = 0; i < count; ++i) list.push_back(attachment("f.jpg", "image/jpeg", fileData(kJpeg, size)));
        return list;
    };
    struct Case {
        const char* what;
        core::Json record;
        std::string message; // empty: accepted
    };
    // Limits are tested on both sides where the edge matters. Three blanks and 118 letters make
    // 121, over the 120 allowed, although trimming would make them fit. With the emoji, 118
    // letters plus two UTF-16 units give exactly 120, though the UTF-8 text has 122 bytes. For
    // attachments, 6 × 699,050 is 4,194,300 bytes, just within the 4,194,304 of 4 MiB, while 6 ×
    // 700,000 is 4,200,000 and is refused.
    const std::vector<Case> cases = {
        {"name of 120", withKey("name", std::string(120, 'n')), ""},
        {"name of 121", withKey("name", std::string(121, 'n')), kIdentification},
        {"name of blanks", withKey("name", "   "), kIdentification},
        {"untrimmed length counts", withKey("name", "   " + std::string(118, 'n')), kIdentification},
        {"name counted in UTF-16 units", withKey("name", std::string(118, 'n') + "😀"), ""},
        {"mileage at the limit", withKey("mileage", 99'999'999), ""},
        {"mileage over", withKey("mileage", 100'000'000), kIdentification},
        {"mileage negative", withKey("mileage", -1), kIdentification},
        {"chassis of 81", withKey("chassis", std::string(81, 'c')), kIdentification},
        {"plate of 41", withKey("plate", std::string(41, 'p')), kIdentification},
        {"year of 21", withKey("year", std::string(21, 'y')), kIdentification},
        {"source of 121", withKey("source", std::string(121, 's')), kIdentification},
        {"lot of 81", withKey("lot", std::string(81, 'l')), kIdentification},
        {"reference of 251", withKey("documentReference", std::string(251, 'r')), kIdentification},
        {"notes of 2000", withKey("notes", std::string(2000, 'x')), ""},
        {"notes of 2001", withKey("notes", std::string(2001, 'x')), kIdentification},
        {"id in upper case", withKey("id", "veiculo-0123456789ABCDEF0123456789abcdef.json"), kIdentification},
        {"asset link in upper case", withKey("assetId", "bem-0123456789ABCDEF0123456789abcdef.json"), "Invalid asset link"},
        {"asset link null", withKey("assetId", nullptr), ""},
        {"100 events", withKey("events", events(100)), ""},
        {"101 events", withKey("events", events(101)), "Invalid vehicle event"},
        {"negative basis", withKey("events", core::Json::array({core::Json{{"date", "2026-01-01"}, {"basis", -1}}})), "Invalid vehicle event"},
        {"fractional basis", withKey("events", core::Json::array({core::Json{{"date", "2026-01-01"}, {"basis", 1.5}}})), "Invalid vehicle event"},
        {"event without date", withKey("events", core::Json::array({core::Json{{"basis", 1}}})), "Invalid vehicle event"},
        {"event date unreadable", withKey("events", core::Json::array({core::Json{{"date", "amanhã"}, {"basis", 1}}})), "Invalid vehicle event"},
        {"7 attachments", withKey("attachments", attachments(7, 10)), kIdentification},
        {"6 attachments over 4 MiB together", withKey("attachments", attachments(6, 700'000)), kIdentification},
        {"6 attachments within 4 MiB", withKey("attachments", attachments(6, 699'050)), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both kinds of failure come back as text, so one table can hold translated refusals
        // beside the plain English parse errors.
        const std::string message = refusalOrParseErrorOf([&] { Vehicle::fromJson(c.record); });
        EXPECT_EQ(message, c.message.empty() ? kAccepted : c.message);
    }
}

TEST(VehicleTest, AttachmentChecks) {
    const std::string content = "O conteúdo do anexo não corresponde a JPG, PNG ou PDF.";
    const std::string invalid = "Anexo inválido. Use JPG, PNG ou PDF de até 2 MB.";
    struct Case {
        const char* what;
        core::Json map;
        std::string message;
    };
    // The order of the checks shows in the messages. The overlong data is 3,145,732 letters, a
    // multiple of four that would decode to 2,359,299 bytes, yet it gets the parse error and not
    // the size refusal. A GIF type is refused as unsupported even though its content is a JPEG.
    const std::vector<Case> cases = {
        {"JPEG of exactly 2 MiB", attachment("a.jpg", "image/jpeg", fileData(kJpeg, 2'097'152)), ""},
        {"one byte more", attachment("a.jpg", "image/jpeg", fileData(kJpeg, 2'097'153)), invalid},
        {"PNG", attachment("a.png", "image/png", fileData(kPng, 8)), ""},
        {"PNG cut short", attachment("a.png", "image/png", fileData(kPng, 7)), content},
        {"PNG declared as JPEG", attachment("a.jpg", "image/jpeg", fileData(kPng, 20)), content},
        {"JPEG declared as GIF", attachment("a.gif", "image/gif", fileData(kJpeg, 20)), invalid},
        {"PDF without its dash", attachment("a.pdf", "application/pdf", fileData(core::toBytes("%PDF"), 4)), content},
        {"slash in the name", attachment("a/b.jpg", "image/jpeg", fileData(kJpeg, 4)), "Invalid attachment"},
        {"backslash in the name", attachment("a\\b.jpg", "image/jpeg", fileData(kJpeg, 4)), "Invalid attachment"},
        {"data too long", attachment("a.jpg", "image/jpeg", std::string(3'145'732, 'A')), "Invalid attachment"},
        {"empty name", attachment("", "image/jpeg", fileData(kJpeg, 4)), invalid},
        {"name of 121", attachment(std::string(121, 'a'), "image/jpeg", fileData(kJpeg, 4)), invalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = refusalOrParseErrorOf([&] { VehicleAttachment::fromJson(c.map); });
        EXPECT_EQ(message, c.message.empty() ? kAccepted : c.message);
    }
    // Text that is not base64 is reported by exception type, a format error, and not as one of the
    // messages above.
    EXPECT_THROW(VehicleAttachment::fromJson(attachment("a.jpg", "image/jpeg", "@@@@")), core::FormatException);
}

TEST(VehicleTest, WrongTypesAndUnknownCodesFailTheRead) {
    EXPECT_THROW(Vehicle::fromJson(withKey("purpose", "rental")), core::ArgumentError);
    // Codes are matched with their case: "export" reads, "Export" does not.
    EXPECT_THROW(Vehicle::fromJson(withKey("document", "Export")), core::ArgumentError);
    EXPECT_THROW(Vehicle::fromJson(withKey("name", 7)), core::TypeError);
    // Numbers in quotes are not converted; a value of the wrong JSON type is a type error,
    // distinct from the argument error for an unknown code.
    EXPECT_THROW(Vehicle::fromJson(withKey("mileage", "10")), core::TypeError);
    EXPECT_THROW(Vehicle::fromJson(withKey("attachments", core::Json::array({1}))), core::TypeError);
    EXPECT_THROW(Vehicle::fromJson(withKey("events", core::Json::array({"x"}))), core::TypeError);
    core::Json noId = minimalRecord();
    noId.erase("id");
    EXPECT_THROW(Vehicle::fromJson(noId), core::TypeError);
}

TEST(VehicleTest, VehicleIdPattern) {
    EXPECT_TRUE(vehicleId(kVehiclesId));
    EXPECT_FALSE(vehicleId(std::nullopt));
    // One hex digit short, 31 instead of 32.
    EXPECT_FALSE(vehicleId("veiculo-0123456789abcdef0123456789abcde.json"));
    EXPECT_FALSE(vehicleId("bem-0123456789abcdef0123456789abcdef.json"));
    // A valid id followed by a blank is refused, so the pattern has to cover the whole text.
    EXPECT_FALSE(vehicleId(kVehiclesId + " "));
}

TEST(VehicleTest, LabelsAndMessagesFollowTheLanguage) {
    AppLanguage::loadTables(std::filesystem::path(TOLVEK_SOURCE_DIR) / "assets");
    AppLanguage::select("ja");
    // The text is kept as a string before the language changes again, so later selections cannot
    // alter it.
    const std::string japanese = refusalOrParseErrorOf([] { Vehicle::fromJson(withKey("name", " ")); });
    const std::string documentJa = documentLabel(VehicleDocument::exportation);
    AppLanguage::select("es");
    const std::string spanish = refusalOrParseErrorOf([] { Vehicle::fromJson(withKey("name", " ")); });
    const std::string purposeEs = purposeLabel(VehiclePurpose::customer);
    // The selection is shared by the whole process, so Portuguese is put back before the checks.
    // The last check also needs it, since its label is built on that line; in Portuguese it joins
    // the Japanese and the Portuguese word.
    AppLanguage::select("pt");
    EXPECT_EQ(japanese, "車両情報を確認してください。");
    EXPECT_EQ(documentJa, "輸出");
    EXPECT_EQ(spanish, "Revise la identificación del vehículo.");
    EXPECT_EQ(purposeEs, "Vehículo del cliente • servicios");
    EXPECT_EQ(documentLabel(VehicleDocument::exportation), "輸出 • Exportação");
}

} // namespace
} // namespace app
