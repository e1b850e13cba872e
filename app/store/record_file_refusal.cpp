/*
 * Turns a failure met while handling a record file into a refusal that names the file. A refusal
 * already naming it passes through unchanged, another refusal becomes the reason, and any other
 * error gets a reason chosen from the file name.
 */
#include "app/store/record_file_refusal.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "core/text.h"

namespace app {

namespace {

// What a record of the kind the name gives is, when its reader says only
// which key was of the wrong type.
Refusal kindReason(std::string_view name) {
    if (name == "empresa.json") return Refusal("Perfil inválido.");
    if (core::startsWith(name, "lancamento-")) return Refusal("Lançamento inválido.");
    if (core::startsWith(name, "contato-")) return Refusal("Contato inválido.");
    // The hyphen keeps this apart from "contato-", so the order of these tests does not matter.
    if (core::startsWith(name, "conta-")) return Refusal("Conta inválida.");
    if (core::startsWith(name, "extrato-")) return Refusal("Conferência inválida.");
    if (core::startsWith(name, "movimento-")) return Refusal("Movimentação inválida.");
    if (core::startsWith(name, "atividade-")) return Refusal("Atividade inválida.");
    if (core::startsWith(name, "fiscal-") || core::startsWith(name, "declaracao-")) {
        return Refusal("Dados fiscais inválidos.");
    }
    return Refusal("Registro inválido.");
}

} // namespace

// The base gets the reason as worded now; the reason itself is kept so that message() can word it
// again later.
RecordFileRefusal::RecordFileRefusal(const Refusal& reason, const std::string& fileName, const char* failureType)
    : Refusal("{0} Arquivo: {1}", {reason.message(), fileName}), reason_(std::make_shared<const Refusal>(reason)),
      fileName_(fileName), failureType_(failureType) {}

std::string RecordFileRefusal::message() const { return tr(source(), {reason_->message(), fileName_}); }

void refuseRecordFile(const std::string& name, const core::Error& failure) {
    // The bare throw sends on the exception being handled with its full type, which throwing
    // `failure` would cut down to core::Error.
    if (const auto* named = dynamic_cast<const RecordFileRefusal*>(&failure); named && named->fileName() == name) throw;
    if (const auto* refusal = dynamic_cast<const Refusal*>(&failure)) {
        // The identity refusals of the record rules name the file themselves.
        const TrArgs& args = refusal->args();
        if (std::find(args.begin(), args.end(), std::optional<std::string>(name)) != args.end()) throw;
        throw RecordFileRefusal(*refusal, name, refusal->typeName());
    }
    // The original wording is dropped here; only the type name of the failure is carried on.
    throw RecordFileRefusal(kindReason(name), name, failure.typeName());
}

} // namespace app
