/*
 * Turns one request text into one JSON answer and an exit code. The text is first scanned for its
 * members; a plain protect_state or unprotect_state is then served as text inside the request
 * buffer, without building the draft as a document. Whatever that path declines, or fails at, goes
 * through the parsed document, where the action is chosen and refusals get their code and words.
 * The two paths share the device key and the buffer, so the text path's leftovers are handed back
 * before the second one writes. The string and document variants wrap the buffer one.
 */
#include "etax_backend/backend_request.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"
#include "core/json_scan.h"
#include "etax_backend/backend_state.h"
#include "etax_backend/draft_protection.h"
#include "etax_backend/local_confirmations.h"

namespace etax_backend {

namespace {

// The answer of a served action: the result goes under "result" and the exit code is 0, the same
// shape the text path writes by hand in serveDraftText. A change here has to be made in its head
// and tail literals too.
Reply done(core::Json result) {
    core::Json answer = core::Json::object();
    answer["ok"] = true;
    answer["result"] = std::move(result);
    return {std::move(answer), 0};
}

// A request that cannot be served as it is: answered, never a crash. The
// refusals of a request's form are returned, not thrown: the first
// exception of a static program sorts its whole unwind table, which costs
// more than the rest of such an answer.
// Each carries a stable code beside its words: the caller tells them apart
// by the code, the words are for the log.
Reply refused(std::string_view code, const std::string& error, int exitCode = 2) {
    core::Json answer = core::Json::object();
    answer["ok"] = false;
    answer["code"] = std::string(code);
    answer["error"] = error;
    return {std::move(answer), exitCode};
}

// For a request that is valid JSON but lacks a member its action needs, or has it with the wrong
// type; invalid() is for text that is no JSON object at all.
Reply incomplete() { return refused("request_incomplete", "Pedido local incompleto."); }
Reply invalid() { return refused("request_invalid", "Pedido local inválido."); }

// Null both when the member is absent and when it is no string, so callers refuse the two alike.
// The pointer leads into the request and lives only as long as it does.
const std::string* textMember(const core::Json& request, std::string_view key) {
    const core::Json* value = core::find(request, key);
    return value && value->is_string() ? &value->get_ref<const std::string&>() : nullptr;
}

const core::Json* objectMember(const core::Json& request, std::string_view key) {
    const core::Json* value = core::find(request, key);
    return value && value->is_object() ? value : nullptr;
}

// An empty context counts as missing, and serveDraftText applies the same test, so neither path
// seals a draft under an empty context.
const std::string* contextOf(const core::Json& request) {
    const std::string* context = textMember(request, "context");
    return context && !context->empty() ? context : nullptr;
}

// The folder comes first: a key made for the first time is written to a temporary file inside it.
core::Bytes deviceKey(const std::filesystem::path& folder) {
    ensureStateFolder(folder);
    return loadOrCreateDeviceKey(folder);
}

// Picks the action and checks its members before the state folder is touched, so an incomplete
// request creates neither folder nor key. Refusals are returned; exceptions other than the foreign
// draft caught below pass to serveDocument, which answers them with exit code 1.
Reply serve(const core::Json& request, const std::filesystem::path& folder) {
    const std::string* action = textMember(request, "action");
    if (!action) return incomplete();
    if (*action == "protect_state") {
        const std::string* context = contextOf(request);
        const core::Json* state = objectMember(request, "state");
        if (!context || !state) return incomplete();
        core::Json result = core::Json::object();
        result["protected"] = protectDraft(deviceKey(folder), *context, *state);
        return done(std::move(result));
    }
    if (*action == "unprotect_state") {
        const std::string* context = contextOf(request);
        const std::string* text = textMember(request, "protected");
        if (!context || !text) return incomplete();
        core::Json state;
        // Only a FormatException means that the text itself cannot be opened. A key that cannot be
        // read throws StateError, which goes on to serveDocument as a failure of the backend, not
        // of the draft.
        try {
            state = unprotectDraft(deviceKey(folder), *context, *text);
        } catch (const core::FormatException&) {
            return refused("draft_foreign", "Rascunho protegido de outro aparelho, de outra pasta ou alterado.");
        }
        core::Json result = core::Json::object();
        result["state"] = std::move(state);
        return done(std::move(result));
    }
    const LocalConfirmations confirmations(folder);
    if (*action == "prepare") {
        const core::Json* input = objectMember(request, "input");
        if (!input) return incomplete();
        ensureStateFolder(folder);
        const LocalConfirmations::Prepared prepared = confirmations.prepare(*input);
        core::Json result = core::Json::object();
        result["id"] = prepared.id;
        result["state"] = prepared.state;
        return done(std::move(result));
    }
    if (*action == "confirm") {
        const core::Json* input = objectMember(request, "input");
        const std::string* operation = textMember(request, "operation");
        if (!input || !operation) return incomplete();
        // Tested before confirm() is called, so an operation is not confirmed by its id and input
        // alone: the request must also say "confirmed": true.
        if (core::boolAt(request, "confirmed") != true) return refused("confirmation_missing", "Confirmação local ausente.");
        ensureStateFolder(folder);
        if (!confirmations.confirm(*input, *operation)) {
            return refused("operation_unknown", "Operação local desconhecida ou dados alterados depois da preparação.");
        }
        return done(core::Json::object());
    }
    if (*action == "history") {
        const core::Json* input = objectMember(request, "input");
        const core::Json* operation = core::find(request, "operation");
        // The operation is optional here: absent and null both mean no id, a string is the id, and
        // another type, such as the number 7, is refused instead of being taken for absent.
        if (!input || (operation && !operation->is_null() && !operation->is_string())) return incomplete();
        std::optional<std::string> id;
        if (operation && operation->is_string()) id = operation->get<std::string>();
        ensureStateFolder(folder);
        core::Json result = core::Json::object();
        result["state"] = confirmations.history(*input, id);
        return done(std::move(result));
    }
    return refused("action_unknown", "Ação local desconhecida.");
}

// A string member's content when it is written without escapes: the text
// between its quotes, read in place (a sealed draft is hundreds of KB).
std::optional<std::string_view> plainString(std::string_view value) {
    // A backslash anywhere sends the value to the decoding way, since the raw text would then
    // differ from the content. The value "abc" with its quotes has 5 characters and gives the 3
    // between them; a number fails the quote test.
    if (value.size() < 2 || value.front() != '"' || value.find('\\') != std::string_view::npos) return std::nullopt;
    return value.substr(1, value.size() - 2);
}

// A request that is plainly protect_state or unprotect_state, served with
// the draft as text; none for anything else, which the ordinary way serves
// or refuses.
std::optional<ReplyView> serveDraftText(RequestBuffer& buffer, const std::vector<core::JsonMember>& members,
                                        const std::filesystem::path& folder) {
    // Gives a decoded copy of a member, fit for short ones such as action and context; the draft
    // itself is taken from member->value without this copy.
    const auto text = [&](std::string_view key) -> std::optional<std::string> {
        const core::JsonMember* member = core::findMember(members, key);
        return member ? core::jsonStringValue(member->value) : std::nullopt;
    };
    const std::optional<std::string> action = text("action");
    const std::optional<std::string> context = text("context");
    // None here is no refusal yet: the ordinary way looks at the same request again and words the
    // answer.
    if (!action || !context || context->empty()) return std::nullopt;
    if (*action == "protect_state") {
        const core::JsonMember* state = core::findMember(members, "state");
        // Only the first character is looked at: the scan has already taken the whole request as
        // JSON, so a value that opens with a brace is an object. Its text is sealed as written,
        // spaces included, while the ordinary way seals the compact form.
        if (!state || state->value.front() != '{') return std::nullopt;
        const core::Bytes key = deviceKey(folder);
        // Base64 after the prefix: nothing in it needs a JSON escape.
        constexpr std::string_view head = R"({"ok":true,"result":{"protected":")";
        constexpr std::string_view tail = R"("}})";
        const std::size_t size = head.size() + protectedDraftSize(state->value.size()) + tail.size();
        // The answer is taken before the scratch, so that the scratch is the last piece and can be
        // given back alone, leaving the answer in place.
        char* answer = buffer.take(size);
        const std::size_t scratchSize = sealingScratchSize(state->value.size());
        auto* scratch = reinterpret_cast<std::uint8_t*>(buffer.take(scratchSize));
        // The copy returns the position just after the head, which is where the protected text
        // must start; the tail then fills the last bytes of the size computed above.
        writeProtectedDraft(std::copy(head.begin(), head.end(), answer), scratch, key, *context, state->value);
        buffer.giveBack(scratchSize);
        std::copy(tail.begin(), tail.end(), answer + size - tail.size());
        return ReplyView{{answer, size}, 0};
    }
    if (*action == "unprotect_state") {
        const core::JsonMember* member = core::findMember(members, "protected");
        if (!member) return std::nullopt;
        std::optional<std::string> decoded;
        std::optional<std::string_view> sealed = plainString(member->value);
        // The view points into decoded, which is therefore declared outside this line and must
        // outlive the use of sealed below.
        if (!sealed && (decoded = core::jsonStringValue(member->value))) sealed = *decoded;
        if (!sealed) return std::nullopt;
        const core::Bytes key = deviceKey(folder);
        constexpr std::string_view head = R"({"ok":true,"result":{"state":)";
        constexpr std::string_view tail = "}}";
        // The draft's length is unknown until it is opened, so the upper bound is taken. For 400
        // sealed characters that is 300 bytes between head and tail.
        const std::size_t room = head.size() + openingScratchSize(sealed->size()) + tail.size();
        char* answer = buffer.take(room);
        const std::size_t scratchSize = openingScratchSize(sealed->size());
        auto* scratch = reinterpret_cast<std::uint8_t*>(buffer.take(scratchSize));
        std::size_t opened = 0;
        try {
            opened = writeUnprotectedDraft(answer + head.size(), scratch, key, *context, *sealed);
        } catch (const core::FormatException&) {
            // None leads to the ordinary way, which fails on the same text and answers
            // draft_foreign. The pieces taken here are still held; answerRequestIn gives them
            // back.
            return std::nullopt;
        }
        buffer.giveBack(scratchSize);
        // The opened text is put into the answer unparsed, so it has to be a JSON object by itself
        // or the whole answer would be broken.
        if (!core::scanJsonObject(std::string_view(answer + head.size(), opened))) return std::nullopt;
        std::copy(head.begin(), head.end(), answer);
        std::copy(tail.begin(), tail.end(), answer + head.size() + opened);
        const std::size_t size = head.size() + opened + tail.size();
        // Returns the unused end of the bound. With a head of 29, a bound of 300 and a tail of 2,
        // the room is 331; a draft of 250 bytes makes an answer of 281, and 50 go back.
        buffer.giveBack(room - size);
        return ReplyView{{answer, size}, 0};
    }
    return std::nullopt;
}

// The ordinary way: parses the whole request and serves it as a document. Text that is no JSON
// object is refused with exit code 2, while an exception out of serve becomes internal_failure
// with exit code 1.
Reply serveDocument(std::string_view requestText, bool plainlyJson, const std::filesystem::path& stateFolder) {
    // A text the scan did not take is checked first, so that plainly no
    // JSON is refused without a parser's exception.
    if (!plainlyJson && !core::Json::accept(requestText)) return invalid();
    core::Json request;
    try {
        request = core::parseJson(requestText);
    } catch (const std::exception&) {
        return invalid();
    }
    if (!request.is_object()) return invalid();
    try {
        return serve(request, stateFolder);
    } catch (const std::exception&) {
        return refused("internal_failure", "Falha interna do componente local.", 1);
    }
}

} // namespace

// Tries the text path, then the ordinary one. The returned view lies in the buffer, so it holds
// only while the buffer does and until that space is given back or reused.
ReplyView answerRequestIn(RequestBuffer& buffer, std::string_view requestText,
                          const std::filesystem::path& stateFolder) {
    const std::optional<std::vector<core::JsonMember>> members = core::scanJsonObject(requestText);
    if (members) {
        const char* const before = buffer.next();
        try {
            if (std::optional<ReplyView> reply = serveDraftText(buffer, *members, stateFolder)) return *reply;
        } catch (const std::exception&) {
            // The ordinary way meets the same failure and answers it.
        }
        // Rewinds to where the buffer stood before the text path, whatever it had taken by then. A
        // request lying in the buffer was taken earlier and stays untouched, which matters because
        // serveDocument still reads it.
        buffer.giveBack(static_cast<std::size_t>(buffer.next() - before));
    }
    const Reply reply = serveDocument(requestText, members.has_value(), stateFolder);
    return {buffer.keep(core::compactJson(reply.answer)), reply.exitCode};
}

// Uses a buffer of its own and copies the answer out of it, since the view would dangle once the
// buffer is gone.
ReplyText answerRequest(std::string_view requestText, const std::filesystem::path& stateFolder) {
    RequestBuffer buffer(requestBufferBytes);
    const ReplyView reply = answerRequestIn(buffer, requestText, stateFolder);
    return {std::string(reply.answer), reply.exitCode};
}

// Parses the finished text back into a document, so that callers of this form get what the process
// would have written, from whichever path served it.
Reply handleRequest(std::string_view requestText, const std::filesystem::path& stateFolder) {
    ReplyText reply = answerRequest(requestText, stateFolder);
    return {core::parseJson(reply.answer), reply.exitCode};
}

} // namespace etax_backend
