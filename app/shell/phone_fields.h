#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>

namespace app {

struct PhonePart {
    const char* key;
    const char* hint;
};

inline constexpr std::array<PhonePart, 3> phoneParts = {{{"tel1", "090"}, {"tel2", "1234"}, {"tel3", "5678"}}};

// The problem of one telephone part, as a Portuguese/Japanese pair.
struct FieldProblem {
    std::string portuguese;
    std::string japanese;
    std::string text() const; // through AppLanguage::pick
    friend bool operator==(const FieldProblem&, const FieldProblem&) = default;
};

std::optional<FieldProblem> phonePartProblem(const std::string& text);

// The first problem among the parts, in part order.
std::optional<FieldProblem> firstPhoneProblem(const std::map<std::string, std::string>& parts);

// The block's title in the selected language.
std::string phoneTitle();

} // namespace app
