#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/json.h"

namespace etax_backend {

// The local preparations and confirmations of returns, kept in
// "confirmations.json" of the backend's folder (beside the device key) and
// changed under its lock. An input is known by the SHA-256 of its compact
// JSON without its profile id (the folder it was prepared in); only the
// newest operations and confirmations are kept.
class LocalConfirmations {
public:
    explicit LocalConfirmations(std::filesystem::path folder) : folder_(std::move(folder)) {}

    struct Prepared {
        std::string id;
        // "locally_confirmed" when this input was confirmed before, else "prepared".
        std::string state;
    };
    Prepared prepare(const core::Json& input) const;
    // False when the operation is unknown or was prepared for another input.
    bool confirm(const core::Json& input, const std::string& operation) const;
    // "locally_confirmed", "changed_after_confirmation" (the operation was
    // confirmed for another input), "prepared" or "not_prepared".
    std::string history(const core::Json& input, const std::optional<std::string>& operation) const;

private:
    std::filesystem::path folder_;
};

} // namespace etax_backend
