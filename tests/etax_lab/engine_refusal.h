#pragma once

#include <exception>
#include <string>
#include <utility>

#include "support/refusals.h"

namespace etax::testing {

// The text of whatever f throws (what(): the message of a FormatException,
// "code: message" of a Koa110Exception, "code (path): message" of a
// FiscalInputException), or accepted when it throws nothing.
template <class F>
std::string refusalOf(F&& f) {
    return ::refusalOf<std::exception>(std::forward<F>(f));
}

inline const std::string accepted = kAccepted;
inline const std::string moneyRefused = "Ienes inteiros não negativos explicitamente informados são obrigatórios.";
inline const std::string moneyLimit = "xml_money_limit: Campo monetário exige inteiro com até 15 dígitos, sinal separado.";
inline const std::string listRefused = "Lista explícita obrigatória, mesmo vazia.";
inline const std::string objectRefused = "invalid_object (expanded): Objeto JSON com chaves textuais necessário.";

} // namespace etax::testing
