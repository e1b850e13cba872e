/*
 * Exercises the call that hands a JSON request to a local backend process and reads one JSON
 * answer back. Some tests run the real backend, whose key and operations outlast a single call, so
 * the order of requests inside a test matters. Others run small shell scripts that each act out
 * one behaviour, such as dying or ignoring the request. An outcome is the backend's own answer, an
 * error answer with one of three set texts, or an exception. The last tests cover the reading of
 * answer texts and the installed path.
 */
#include <chrono>
#include <cstdio>

#include <sys/stat.h>

#include "app/declaration/etax_platform_native.h"
#include "core/errors.h"
#include "vault_fixture.h"

namespace {

using namespace vault_test;
using app::callLocalBackend;

// Tests compare these texts in full, since the text is what tells one kind of failure from
// another.
constexpr const char* notFound = "Componente local não encontrado. Abra a pasta completa do aplicativo.";
constexpr const char* interrupted = "Componente local interrompido; confira o estado antes de repetir.";
constexpr const char* invalid = "Resposta local inválida; nenhuma transmissão foi realizada.";

class LocalBackendCall : public VaultTest {};

// The default context has to match the one written out in the test below, because a protected text
// opens only under the context it was made with.
core::Json protectRequest(const core::Json& state, const std::string& context = "declaration:2026:/data") {
    core::Json request = core::Json::object();
    request["action"] = "protect_state";
    request["context"] = context;
    request["state"] = state;
    return request;
}

TEST_F(LocalBackendCall, TheRealBackendProtectsOpensAndBindsToItsContext) {
    const core::Json draft = draftNamed("Ana Souza 日本");
    const core::Json protectedAnswer = callLocalBackend(realBackend(), protectRequest(draft));
    ASSERT_EQ(protectedAnswer["ok"], true) << protectedAnswer.dump();
    const std::string text = protectedAnswer["result"]["protected"];
    EXPECT_EQ(text.find("Ana"), std::string::npos);

    core::Json open = action("unprotect_state");
    open["context"] = "declaration:2026:/data";
    open["protected"] = text;
    const core::Json opened = callLocalBackend(realBackend(), open);
    ASSERT_EQ(opened["ok"], true);
    // Comparing the serialized form covers the whole draft at once, including its Japanese
    // characters.
    EXPECT_EQ(core::compactJson(opened["result"]["state"]), core::compactJson(draft));

    // Only the year differs from the request that has just succeeded, so the refusal can come from
    // nothing but the context.
    open["context"] = "declaration:2025:/data";
    EXPECT_EQ(callLocalBackend(realBackend(), open)["ok"], false);

    // The key stays outside the data folder, readable by the user alone, and is made once.
    struct stat info {};
    ASSERT_EQ(::stat((stateFolder() / "device.key").c_str(), &info), 0);
    // The mask removes the file type bits and leaves the permissions: reading and writing for the
    // owner, nothing for others.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::string key = readText(stateFolder() / "device.key");
    EXPECT_EQ(key.size(), 32u);
    EXPECT_EQ(callLocalBackend(realBackend(), protectRequest(draft))["ok"], true);
    EXPECT_EQ(readText(stateFolder() / "device.key"), key);
}

// Follows one operation through its states. The calls build on each other: the id from prepare is
// needed to confirm, and the confirmation is what the later history calls read.
TEST_F(LocalBackendCall, PrepareConfirmAndHistoryKeepTheLocalConfirmation) {
    core::Json input = core::Json::object();
    input["year"] = 2026;
    input["total"] = 120000;
    core::Json prepare = action("prepare");
    prepare["input"] = input;
    const core::Json prepared = callLocalBackend(realBackend(), prepare);
    ASSERT_EQ(prepared["ok"], true) << prepared.dump();
    EXPECT_EQ(prepared["result"]["state"], "prepared");
    const std::string id = prepared["result"]["id"];

    core::Json history = action("history");
    history["input"] = input;
    // Without an operation the answer is not_prepared, even though this very input was prepared a
    // moment ago.
    history["operation"] = nullptr;
    EXPECT_EQ(callLocalBackend(realBackend(), history)["result"]["state"], "not_prepared");

    core::Json confirm = action("confirm");
    confirm["input"] = input;
    confirm["operation"] = id;
    confirm["confirmed"] = true;
    EXPECT_EQ(callLocalBackend(realBackend(), confirm)["ok"], true);
    history["operation"] = id;
    EXPECT_EQ(callLocalBackend(realBackend(), history)["result"]["state"], "locally_confirmed");
    // Preparing the same input again must report the existing confirmation, not fall back to
    // prepared.
    EXPECT_EQ(callLocalBackend(realBackend(), prepare)["result"]["state"], "locally_confirmed");

    // Another input under the same operation is not confirmed by it.
    core::Json changed = input;
    changed["total"] = 130000;
    history["input"] = changed;
    EXPECT_EQ(callLocalBackend(realBackend(), history)["result"]["state"], "changed_after_confirmation");
    confirm["input"] = changed;
    const core::Json refused = callLocalBackend(realBackend(), confirm);
    EXPECT_EQ(refused["ok"], false);
    EXPECT_TRUE(refused["error"].is_string());
}

TEST_F(LocalBackendCall, ARefusedRequestIsAnAnswerWithExitCodeTwo) {
    // An unknown action and two requests without their required values. The backend itself must
    // refuse them; a crash would give the text for an interrupted process, which the last check
    // rules out.
    for (const core::Json& request : {action("unknown"), action("protect_state"), action("unprotect_state")}) {
        const core::Json answer = callLocalBackend(realBackend(), request);
        EXPECT_EQ(answer["ok"], false) << request.dump();
        EXPECT_TRUE(answer["error"].is_string());
        EXPECT_NE(answer["error"], interrupted);
    }
}

TEST_F(LocalBackendCall, EveryFailureOfTheProcessIsItsOwnAnswer) {
    const std::string answerOk = R"({"ok":true,"result":{"state":"x"}})";
    struct Case {
        const char* name;
        std::string script;
        std::optional<std::string> error; // none: the script's own answer
    };
    // The exit code is judged before the output: exit 1 counts as interrupted although it prints a
    // valid answer, while exit 2 passes the script's answer on. With exit 0 the output must still
    // be a JSON object, so an array, plain text and silence are all invalid.
    const std::vector<Case> cases = {
        {"exit2", "cat >/dev/null; printf '%s' '{\"ok\":false,\"error\":\"own\"}'; exit 2", std::nullopt},
        {"exit0", "cat >/dev/null; printf '%s' '" + answerOk + "'", std::nullopt},
        {"exit1", "cat >/dev/null; printf '%s' '" + answerOk + "'; exit 1", interrupted},
        {"killed", "cat >/dev/null; kill -9 $$", interrupted},
        {"array", "cat >/dev/null; printf '[1,2]'", invalid},
        {"text", "cat >/dev/null; printf 'not json'", invalid},
        {"empty", "cat >/dev/null", invalid},
        // It never reads its input: a large request must not break the call.
        {"deaf", "printf '%s' '" + answerOk + "'", std::nullopt},
    };
    core::Json big = core::Json::object();
    big["action"] = "prepare";
    // At 512 KiB the request is larger than a Linux pipe holds by default, so it cannot simply
    // wait in the pipe while the script ignores it.
    big["input"]["blob"] = std::string(512 * 1024, 'x');
    for (const Case& item : cases) {
        const core::Json answer = callLocalBackend(scriptBackend(item.name, item.script), big);
        if (item.error) {
            EXPECT_EQ(answer["ok"], false) << item.name;
            EXPECT_EQ(answer["error"], *item.error) << item.name;
        } else {
            EXPECT_TRUE(answer.is_object()) << item.name;
            EXPECT_NE(answer.value("error", ""), invalid) << item.name;
        }
    }
    // Checks the passed-on text exactly, which the loop does not do, and with a script that never
    // reads the request.
    EXPECT_EQ(callLocalBackend(scriptBackend("exit2b", "printf '{\"ok\":false,\"error\":\"own\"}'; exit 2"), big)["error"],
              "own");
}

TEST_F(LocalBackendCall, ALargeAnswerArrivesWholeBesideAFloodOfErrors) {
    // An answer many times the request's size, written in pieces while
    // standard error fills up: it arrives whole and in order.
    const std::string script =
        "cat >/dev/null; head -c 300000 /dev/zero | tr '\\0' e >&2; printf '{\"ok\":true,\"result\":{\"state\":\"'; "
        "i=0; while [ $i -lt 3000 ]; do printf '%05d' $i; printf '%095d' 0; i=$((i+1)); done; printf '\"}}'";
    // The script first writes 300,000 bytes to standard error. If nobody drained them, it would
    // block there and never reach its answer.
    const core::Json answer = callLocalBackend(scriptBackend("large", script), action("history"));
    ASSERT_EQ(answer["ok"], true) << answer.dump().substr(0, 200);
    const std::string state = answer["result"]["state"];
    ASSERT_EQ(state.size(), 300000u);
    // Each piece is 100 characters, a five-digit number and 95 zeros. Piece 1234 therefore starts
    // at 123,400 and must read 01234; 2999 is the last one.
    for (int i : {0, 1, 1234, 2999}) {
        char expected[6];
        std::snprintf(expected, sizeof expected, "%05d", i);
        EXPECT_EQ(state.substr(static_cast<std::size_t>(i) * 100, 5), expected);
    }
}

TEST_F(LocalBackendCall, AMissingProgramStartsNothingAndBadOutputThrows) {
    app::LocalBackendProgram missing = realBackend();
    missing.program = base() / "etax" / "bin" / "integrated_backend";
    const core::Json answer = callLocalBackend(missing, action("history"));
    EXPECT_EQ(answer["ok"], false);
    EXPECT_EQ(answer["error"], notFound);

    // The script prints the single byte 0xE9, which is not valid UTF-8 before a quote. This raises
    // an exception, unlike readable output that is merely not JSON.
    EXPECT_THROW(callLocalBackend(scriptBackend("latin1", "printf '{\"ok\":true,\"x\":\"\\351\"}'"), action("history")),
                 core::FormatException);
    const fs::path notExecutable = base() / "plain.txt";
    writeText(notExecutable, "{}");
    // The file exists, so the answer for an absent program does not apply, and failing to start it
    // is reported as an exception.
    app::LocalBackendProgram refused = realBackend();
    refused.program = notExecutable;
    EXPECT_THROW(callLocalBackend(refused, action("history")), core::FileSystemException);
}

TEST_F(LocalBackendCall, AHangingBackendIsKilledAtTheLimit) {
    // With exec, sleep takes the place of the shell, so killing the started process ends the sleep
    // itself.
    app::LocalBackendProgram hanging = scriptBackend("hang", "exec sleep 60");
    hanging.limit = std::chrono::milliseconds(300);
    const auto started = std::chrono::steady_clock::now();
    const core::Json answer = callLocalBackend(hanging, action("history"));
    // Far above the limit of 300 ms to allow for slow machines, yet well below the 60 seconds of
    // the sleep.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    EXPECT_EQ(answer["error"], interrupted);
}

TEST(LocalBackendAnswer, AnAnswerReadsAsItsJsonWhateverItsForm) {
    // Answers of texts are read without the parser: they must come out as
    // the parser reads them, in their order and with escapes decoded.
    for (const std::string& text : std::vector<std::string>{
             R"({"ok":true,"result":{"protected":"TDK1:AbC+/="}})",
             " { \"result\" : { \"protected\" : \"TDK1:AbC+/=\" } ,\n \"ok\" : true } ",
             R"({"result":{"id":"op-1","state":"prepared"},"ok":true})",
             R"({"ok":true,"result":{"x":"a\u00e9\n\"\\ 日本"}})",
             R"({"ok":true,"result":{}})",
             R"({"ok":true,"result":{"n":1,"s":"a"}})",
             R"({"ok":true,"result":{"state":{"a":"b"}}})",
             R"({"ok":true,"result":{"a":"1"},"extra":1})",
             R"({"ok":false,"error":"own"})",
             R"({"ok":"true","result":{"a":"1"}})",
         }) {
        // The general parser sets the expectation, so numbers, nested objects, extra keys and an
        // ok that is a string must read the same by either route.
        const std::string expected = core::compactJson(core::parseJson(text));
        EXPECT_EQ(core::compactJson(app::readLocalBackendAnswer(text)), expected) << text;
        // An output handed over may lend its memory to the answer's text.
        EXPECT_EQ(core::compactJson(app::takeLocalBackendAnswer(text)), expected) << text;
    }
    // The last text is a complete answer followed by a stray character, which must spoil the
    // whole.
    for (const char* notAnObject : {"[1]", "not json", "", R"({"ok":true,"result":{"a":"1"}} x)"}) {
        EXPECT_EQ(app::readLocalBackendAnswer(notAnObject)["error"], invalid) << notAnObject;
    }
}

TEST_F(LocalBackendCall, TheInstalledBackendStandsInTheEtaxFolderBesideTheProgram) {
    const app::LocalBackendProgram installed = app::installedLocalBackend();
    EXPECT_EQ(installed.program.filename(), "integrated_backend");
    EXPECT_EQ(installed.workingFolder.filename(), "etax");
    EXPECT_TRUE(installed.program.is_absolute());
    // The program lies two levels down, in a folder inside the working folder.
    EXPECT_EQ(installed.program.parent_path().parent_path(), installed.workingFolder);
}

} // namespace
