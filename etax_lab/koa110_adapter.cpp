#include "etax_lab/koa110_adapter.h"

#include <array>
#include <utility>

#include "core/errors.h"

namespace etax {

namespace {

struct Koa110Message {
    std::string_view code;
    std::string_view message;
};

constexpr std::array<Koa110Message, 8> vocabulary{{
    {"result_mismatch", "Resultado, estado ou total diverge do cálculo independente das entradas."},
    {"xml_money_limit", "Campo monetário exige inteiro com até 15 dígitos, sinal separado."},
    {"invalid_xml_character", "Caractere proibido pelo XML 1.0."},
    {"invalid_metadata", "Metadados fictícios explícitos e não vazios são obrigatórios."},
    {"invalid_field_set", "Conjunto de campos divergente do contrato parcial."},
    {"invalid_field_order", "Hierarquia, ordem ou rastreabilidade inválida."},
    {"contradictory_state", "Estado e valor contraditórios; ausência não vira zero."},
    {"empty_fragment", "Fragmento sem valores comprovados."},
}};

std::string_view messageOf(std::string_view code) {
    for (const auto& entry : vocabulary) {
        if (entry.code == code) {
            return entry.message;
        }
    }
    throw core::StateError("Unknown Koa110Exception code: " + std::string(code));
}

} // namespace

Koa110Exception::Koa110Exception(std::string_view code)
    : Koa110Exception(std::string(code), std::string(messageOf(code))) {}

Koa110Exception::Koa110Exception(std::string code, std::string message)
    : std::runtime_error(code + ": " + message), code_(std::move(code)), message_(std::move(message)) {}

void checkXmlMoney(std::int64_t value) {
    if (value < -maxXmlMoney || value > maxXmlMoney) {
        throw Koa110Exception("xml_money_limit");
    }
}

void checkXmlMoney(const core::Json& value) {
    const auto number = core::asInt64(value);
    if (!number) {
        throw Koa110Exception("xml_money_limit");
    }
    checkXmlMoney(*number);
}

} // namespace etax
