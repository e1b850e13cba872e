/*
 * Drives the declaration backend as its caller does: a request goes in as JSON text, and an exit
 * code with a JSON answer comes back. What lasts from one request to the next lies in a state
 * folder, the device key and the book of confirmations, so each test works in a folder of its own.
 * Drafts are sealed and opened again under a context, while a return goes through prepare, whose
 * id confirm and history then take. Most tests build their requests with request() and send them
 * with ask(); those about malformed or oddly written text call handleRequest directly.
 */
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "core/crypto.h"
#include "core/errors.h"
#include "core/json.h"
#include "etax_backend/backend_request.h"
#include "etax_backend/backend_state.h"
#include "etax_backend/draft_protection.h"

namespace {

namespace fs = std::filesystem;
using etax_backend::handleRequest;

class BackendTest : public ::testing::Test {
protected:
    // Only the path is made up here, not the folder. Tests that go straight to handleRequest thus
    // also show that it manages without a folder prepared for it.
    BackendTest() : folder_(fs::temp_directory_path() / ("etax-backend-" + core::newRandomId()) / "state") {}
    ~BackendTest() override {
        std::error_code ignored;
        // Removes the random parent, and "state" with it. The error_code overload keeps a failed
        // removal from throwing out of the destructor.
        fs::remove_all(folder_.parent_path(), ignored);
    }
    etax_backend::Reply ask(const core::Json& request) { return handleRequest(core::compactJson(request), folder_); }

    fs::path folder_;
};

// The shared default context lets a draft sealed by one request be opened by another; a test that
// needs a mismatch passes or sets its own.
core::Json request(const std::string& action, const std::string& context = "declaration:2026:/d") {
    core::Json request = core::Json::object();
    request["action"] = action;
    request["context"] = context;
    return request;
}

TEST_F(BackendTest, TheDeviceKeyIsMadeOnceForTheUserAlone) {
    etax_backend::ensureStateFolder(folder_);
    std::vector<core::Bytes> keys(8);
    std::vector<std::thread> starts;
    // Every thread writes to its own element, and the vector has its full size beforehand, so the
    // references stay valid and need no lock. Eight starts at once race to create the key, and all
    // must end up with the same one.
    for (core::Bytes& key : keys) starts.emplace_back([&] { key = etax_backend::loadOrCreateDeviceKey(folder_); });
    for (std::thread& start : starts) start.join();
    for (const core::Bytes& key : keys) EXPECT_EQ(key, keys.front());
    struct stat info {};
    ASSERT_EQ(::stat((folder_ / "device.key").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also carries, leaving the permissions alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder_.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    ::chmod((folder_ / "device.key").c_str(), 0644);
    // A key file opened up to others keeps its key and gets its narrow mode back on the next load.
    EXPECT_EQ(etax_backend::loadOrCreateDeviceKey(folder_), keys.front());
    ASSERT_EQ(::stat((folder_ / "device.key").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // A key of the wrong length must be refused, not replaced: drafts sealed with the earlier key
    // would not open with a new one.
    std::ofstream(folder_ / "device.key", std::ios::trunc) << "short";
    EXPECT_ANY_THROW(etax_backend::loadOrCreateDeviceKey(folder_));
}

TEST_F(BackendTest, AProtectedDraftOpensOnlyWithItsKeyAndContext) {
    const core::Bytes key = core::secureRandomBytes(32);
    core::Json state = core::Json::object();
    state["input"]["name"] = "Ana";
    const std::string text = etax_backend::protectDraft(key, "ctx", state);
    EXPECT_EQ(core::compactJson(etax_backend::unprotectDraft(key, "ctx", text)), core::compactJson(state));
    EXPECT_THROW(etax_backend::unprotectDraft(key, "other", text), core::FormatException);
    EXPECT_THROW(etax_backend::unprotectDraft(core::secureRandomBytes(32), "ctx", text), core::FormatException);
    std::string altered = text;
    const std::size_t middle = altered.size() / 2;
    // Picks a letter that differs from the one there, so the text is changed whatever it held: an
    // 'A' becomes 'B', anything else becomes 'A'.
    altered[middle] = altered[middle] == 'A' ? 'B' : 'A';
    EXPECT_THROW(etax_backend::unprotectDraft(key, "ctx", altered), core::FormatException);
    // The bare prefix with nothing after it has to fail with the same exception as a wrong key.
    EXPECT_THROW(etax_backend::unprotectDraft(key, "ctx", "TDK1:"), core::FormatException);
}

// Each refusal says its cause as a code beside its words.
TEST_F(BackendTest, RefusedRequestsAnswerWithExitCodeTwo) {
    // The two confirm cases fix the order of the checks: "op-x" is unknown in both, yet without
    // "confirmed" the answer is confirmation_missing, so the consent is looked at before the
    // operation.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"not json", "request_invalid"},
        {"[1]", "request_invalid"},
        {"\xff", "request_invalid"},
        {R"({"action":"fly"})", "action_unknown"},
        {R"({"action":"protect_state","context":"c"})", "request_incomplete"},
        {R"({"action":"protect_state","context":"","state":{}})", "request_incomplete"},
        {R"({"action":"unprotect_state","context":"c","protected":"TDK1:AAAA"})", "draft_foreign"},
        {R"({"action":"confirm","input":{},"operation":"op-x","confirmed":true})", "operation_unknown"},
        {R"({"action":"confirm","input":{},"operation":"op-x"})", "confirmation_missing"},
        {R"({"action":"history","input":{},"operation":5})", "request_incomplete"}};
    for (const auto& [text, code] : cases) {
        const etax_backend::Reply reply = handleRequest(text, folder_);
        EXPECT_EQ(reply.exitCode, 2) << text;
        EXPECT_EQ(reply.answer["ok"], false) << text;
        EXPECT_EQ(reply.answer["code"], code) << text;
        EXPECT_TRUE(reply.answer["error"].is_string()) << text;
    }
}

TEST_F(BackendTest, ADraftOpensAsItWasSentHoweverTheRequestIsWritten) {
    // Compact, spaced and escaped, with a key given twice (the last one
    // counts), and with numbers at a double's edges: each draft comes back
    // as the request's own reading of it.
    const std::vector<std::string> texts = {
        R"({"action":"protect_state","context":"declaration:2026:/d","state":{"a":[1,-2.5e-3,"日本"],"b":{}}})",
        " { \"action\" : \"protect_state\" ,\n \"context\" : \"declaration:2026:/d\\u00e9\" , \"state\" : "
        "{ \"t\\u00e9xt\" : \"a\\\"b\\/c\\ud83d\\ude00\" , \"n\" : null } } ",
        R"({"action":"history","action":"protect_state","context":"c","state":{"a":1},"state":{"a":2}})",
        R"({"action":"protect_state","context":"c","state":{"tiny":1e-400,"big":1.5e300,"long":123456789012345678901234567890}})",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // The expected state comes from the same parser the program uses, not from a literal:
        // 1e-400 is too small for a double and the 30-digit number too large for 64 bits, so what
        // counts is that sealing changes nothing further.
        const core::Json sent = core::parseJson(text);
        const etax_backend::Reply sealed = handleRequest(text, folder_);
        ASSERT_EQ(sealed.exitCode, 0) << sealed.answer.dump();
        core::Json open = request("unprotect_state", sent["context"].get<std::string>());
        open["protected"] = sealed.answer["result"]["protected"];
        const etax_backend::Reply opened = ask(open);
        ASSERT_EQ(opened.exitCode, 0) << opened.answer.dump();
        EXPECT_EQ(core::compactJson(opened.answer["result"]["state"]), core::compactJson(sent["state"]));
        // The same sealed text under another context must be refused, which shows that the context
        // is bound to the draft.
        open["context"] = "other";
        EXPECT_EQ(ask(open).exitCode, 2);
    }
}

TEST_F(BackendTest, AnsweredActionsExitWithZero) {
    core::Json protect = request("protect_state");
    protect["state"] = core::Json::object();
    const etax_backend::Reply sealed = ask(protect);
    EXPECT_EQ(sealed.exitCode, 0);
    core::Json open = request("unprotect_state");
    open["protected"] = sealed.answer["result"]["protected"];
    // An empty state is a valid draft and comes back as an empty object, not as null or a refusal.
    EXPECT_EQ(ask(open).answer["result"]["state"], core::Json::object());
    // The confirmations file lies beside the key.
    core::Json prepare = request("prepare");
    prepare["input"] = core::Json::object();
    EXPECT_EQ(ask(prepare).exitCode, 0);
    EXPECT_TRUE(fs::exists(folder_ / "confirmations.json"));
    EXPECT_TRUE(fs::exists(folder_ / "device.key"));
}

// A return confirmed in one data folder is the same return once its backup
// is restored into another folder of this device; a changed figure is not.
TEST_F(BackendTest, AConfirmationHoldsForTheSameReturnInAnotherDataFolder) {
    core::Json input = core::Json::object();
    input["year"] = 2026;
    input["total"] = 120000;
    input["profile_id"] = "LAB-0123456789abcdef01234567";
    core::Json prepare = request("prepare");
    prepare["input"] = input;
    // The id from prepare ties the steps together: confirm needs it with the same input, and
    // history asks by it later.
    const std::string id = ask(prepare).answer["result"]["id"];
    core::Json confirm = request("confirm");
    confirm["input"] = input;
    confirm["operation"] = id;
    confirm["confirmed"] = true;
    ASSERT_EQ(ask(confirm).exitCode, 0);

    core::Json moved = input;
    // Only profile_id differs from the confirmed input, so both answers below show that it does
    // not count towards whether a return is the same.
    moved["profile_id"] = "LAB-fedcba9876543210fedcba98";
    core::Json history = request("history");
    history["operation"] = id;
    history["input"] = moved;
    EXPECT_EQ(ask(history).answer["result"]["state"], "locally_confirmed");
    prepare["input"] = moved;
    EXPECT_EQ(ask(prepare).answer["result"]["state"], "locally_confirmed");

    // The total goes from 120000 to 130000 under the same operation id, and the confirmation no
    // longer holds.
    moved["total"] = 130000;
    history["input"] = moved;
    EXPECT_EQ(ask(history).answer["result"]["state"], "changed_after_confirmation");
}

// A backend killed while it replaced its book left the temporary: the next
// request sweeps it, and nothing else of the folder.
TEST_F(BackendTest, AKilledReplacementOfTheBookIsSweptByTheNextRequest) {
    core::Json prepare = request("prepare");
    prepare["input"] = core::Json{{"year", 2026}};
    // Makes the state folder and the book first, so the leftovers have a place to be written and
    // the book can be checked after the sweep.
    ASSERT_EQ(ask(prepare).exitCode, 0);
    const std::string hex(32, 'a');
    // Only the first name has the full pattern of book name, 32 hex digits and ".tmp". The second
    // belongs to another file and the third lacks the digits, so both must stay.
    const std::vector<std::string> names = {"confirmations.json." + hex + ".tmp", "notes.json." + hex + ".tmp",
                                            "confirmations.json.tmp"};
    for (const std::string& name : names) std::ofstream(folder_ / name) << "{}";
    core::Json history = request("history");
    history["input"] = core::Json{{"year", 2026}};
    ASSERT_EQ(ask(history).exitCode, 0);
    EXPECT_FALSE(fs::exists(folder_ / names[0]));
    EXPECT_TRUE(fs::exists(folder_ / names[1]));
    EXPECT_TRUE(fs::exists(folder_ / names[2]));
    EXPECT_TRUE(fs::exists(folder_ / "confirmations.json"));
}

} // namespace
