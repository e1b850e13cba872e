#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/store/sync_state.h"
#include "core/json.h"

namespace app::sync {

inline constexpr std::size_t kMaxMeshMembers = 12;

struct MeshMember {
    std::string profile;
    std::string platform;
};

// The devices of one user that know each other, and the seed that every
// pair of them derives its link key from. The lower seed wins where seeds
// meet; an unlink draws a new seed under a higher epoch, which wins over
// any seed of a lower one, so the removed device's keys stop working.
struct DeviceMesh {
    std::string deviceId;
    std::string seed;
    std::int64_t epoch = 0;
    std::vector<std::pair<std::string, MeshMember>> members;
    std::vector<std::string> removed;
    // Members not yet met since this device drew a new seed, each with the
    // seed it still holds: a member that was away then knows only the old
    // key, so this device also waits for it there until it met it under
    // the new one.
    std::vector<std::pair<std::string, std::string>> behind;

    const MeshMember* member(const std::string& id) const;
    bool isRemoved(const std::string& id) const;
    void setMember(const std::string& id, MeshMember value);
    void dropMember(const std::string& id);
    void remove(const std::string& id);
    void readmit(const std::string& id);
    // An unlink here: a new seed under a higher epoch, so the removed
    // device's keys stop working; the members still linked are behind
    // until met.
    void renewSeed(std::string fresh);
    // The member authenticated under the present seed: no longer behind.
    // True when that changed the mesh.
    bool met(const std::string& id);

    // The mesh file.
    core::Json toJson() const;
    // The mesh frame: seed, epoch, members and the devices removed.
    core::Json message() const;
    // Reads the mesh file (absent keys give fresh ids and an empty list).
    static DeviceMesh fromJson(const core::Json* stored);

    // Merges a received mesh frame; true when anything changed. Refusals:
    // "Grupo inválido.", "Aparelho inválido.", "Identificação inválida.",
    // "Limite de aparelhos do grupo excedido."; nothing changes when one is
    // raised. A frame of the wrong shape is ignored (IgnoredFrame).
    bool merge(const core::Json& frame);

    // The link key of this device and the member, the same on both sides.
    std::string pairKey(const std::string& memberId) const;
    // The mesh link to a member.
    SyncLink meshLink(const std::string& memberId) const;
    // The links on the older keys of the members behind, the only ones
    // those members can meet this device on.
    std::vector<SyncLink> catchUpLinks() const;
};

} // namespace app::sync
