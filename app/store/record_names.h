#pragma once

#include <array>
#include <string_view>

namespace app {

// The kinds of record whose files are named prefix + 32 lowercase hex + ".json".
enum class RecordKind { entry, contact, vehicle, asset, account, movement, statementMark, localActivity };

struct RecordKindName {
    RecordKind kind;
    std::string_view prefix;
};

inline constexpr std::array<RecordKindName, 8> kRecordKinds = {{
    {RecordKind::entry, "lancamento-"},
    {RecordKind::contact, "contato-"},
    {RecordKind::vehicle, "veiculo-"},
    {RecordKind::asset, "bem-"},
    {RecordKind::account, "conta-"},
    {RecordKind::movement, "movimento-"},
    {RecordKind::statementMark, "extrato-"},
    {RecordKind::localActivity, "atividade-local-"},
}};

std::string_view recordPrefix(RecordKind kind) noexcept;

// prefix + 32 lowercase hex + ".json", for any prefix (the sync state files
// are named this way too).
bool isHexRecordName(std::string_view name, std::string_view prefix) noexcept;
bool isRecordName(std::string_view name, RecordKind kind) noexcept;

} // namespace app
