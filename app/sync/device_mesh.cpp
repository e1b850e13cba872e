/*
 * Keeps the group state of one device: its own id, the shared seed with its epoch, the members,
 * the ids removed and the members still on an older seed. A frame from a peer goes through merge,
 * which may adopt its seed, then applies removals, then additions. renewSeed notes the old seed of
 * the remaining members in `behind`, catchUpLinks makes links on those old keys, and met clears an
 * entry. Link keys come from derivedKey, so the normal key and the catch-up key of a pair differ
 * only in the seed used.
 */
#include "app/sync/device_mesh.h"

#include <algorithm>

#include "app/i18n/refusal.h"
#include "app/sync/sync_frames.h"
#include "core/crypto.h"
#include "core/text.h"

namespace app::sync {

namespace {

// Fixed on every device: the key of a pair is SHA-256 over this label, the
// seed and both ids.
constexpr std::string_view kKeyLabel = "tolvek-mesh-v01";
// The label goes into each key, so devices with different labels would derive different keys; a
// change of its length stops the build.
static_assert(kKeyLabel.size() == 15);

// The ids are sorted first, so both ends hash the same text: ids 0a… and f3… give label, seed,
// then ":0a…:f3…" on either device. The key is the first 32 characters of the result.
std::string derivedKey(const std::string& seed, const std::string& one, const std::string& other) {
    const std::string& low = std::min(one, other);
    const std::string& high = std::max(one, other);
    return core::wifiFingerprint(std::string(kKeyLabel) + seed + ":" + low + ":" + high).substr(0, 32);
}

bool isTextMap(const core::Json& value) {
    if (!value.is_object()) return false;
    return std::all_of(value.begin(), value.end(), [](const core::Json& v) { return v.is_string(); });
}

} // namespace

const MeshMember* DeviceMesh::member(const std::string& id) const {
    for (const auto& [key, value] : members) {
        if (key == id) return &value;
    }
    return nullptr;
}

bool DeviceMesh::isRemoved(const std::string& id) const {
    return std::find(removed.begin(), removed.end(), id) != removed.end();
}

void DeviceMesh::setMember(const std::string& id, MeshMember value) {
    for (auto& [key, present] : members) {
        if (key == id) {
            present = std::move(value);
            return;
        }
    }
    members.emplace_back(id, std::move(value));
}

void DeviceMesh::dropMember(const std::string& id) {
    std::erase_if(members, [&](const auto& item) { return item.first == id; });
}

// A device never removes itself. The id is listed once however often this runs, and its entry in
// `behind` goes too, so no link on an old key is kept for it.
void DeviceMesh::remove(const std::string& id) {
    if (id == deviceId) return;
    if (!isRemoved(id)) removed.push_back(id);
    dropMember(id);
    met(id);
}

// Lifts the block only; the device is a member again once setMember or merge adds it.
void DeviceMesh::readmit(const std::string& id) { std::erase(removed, id); }

// The old seed is noted before it is overwritten. After two renewals in a row, a member not met in
// between is still listed with the seed from before the first.
void DeviceMesh::renewSeed(std::string fresh) {
    for (const auto& [id, value] : members) {
        if (id == deviceId || isRemoved(id)) continue;
        // One already behind keeps the seed it was last known to hold.
        if (std::none_of(behind.begin(), behind.end(), [&id = id](const auto& item) { return item.first == id; })) {
            behind.emplace_back(id, seed);
        }
    }
    seed = std::move(fresh);
    ++epoch;
}

bool DeviceMesh::met(const std::string& id) {
    return std::erase_if(behind, [&](const auto& item) { return item.first == id; }) > 0;
}

core::Json DeviceMesh::toJson() const {
    core::Json mesh = core::Json::object();
    mesh["device"] = deviceId;
    mesh["seed"] = seed;
    core::Json list = core::Json::object();
    for (const auto& [id, value] : members) list[id] = {{"profile", value.profile}, {"platform", value.platform}};
    mesh["members"] = std::move(list);
    mesh["removed"] = removed;
    mesh["epoch"] = epoch;
    if (!behind.empty()) {
        core::Json stillBehind = core::Json::array();
        for (const auto& [id, oldSeed] : behind) stillBehind.push_back(core::Json::array({id, oldSeed}));
        mesh["behind"] = std::move(stillBehind);
    }
    return mesh;
}

// Leaves out the "device" and `behind` entries that toJson keeps: they describe this device's own
// view, not the group.
core::Json DeviceMesh::message() const {
    core::Json frame = core::Json::object();
    frame["kind"] = "mesh";
    frame["seed"] = seed;
    core::Json list = core::Json::object();
    for (const auto& [id, value] : members) list[id] = {{"profile", value.profile}, {"platform", value.platform}};
    frame["members"] = std::move(list);
    frame["epoch"] = epoch;
    frame["removed"] = removed;
    return frame;
}

DeviceMesh DeviceMesh::fromJson(const core::Json* stored) {
    DeviceMesh mesh;
    const core::Json empty = core::Json::object();
    const core::Json& file = stored != nullptr && stored->is_object() ? *stored : empty;
    mesh.deviceId = core::stringAt(file, "device").value_or(newSecret());
    mesh.seed = core::stringAt(file, "seed").value_or(newSecret());
    mesh.epoch = core::intAt(file, "epoch").value_or(0);
    if (const core::Json* list = core::find(file, "members"); list != nullptr && list->is_object()) {
        for (const auto& [id, value] : list->items()) {
            mesh.members.emplace_back(id, MeshMember{core::stringAt(value, "profile").value_or(""),
                                                     core::stringAt(value, "platform").value_or("")});
        }
    }
    if (const core::Json* gone = core::find(file, "removed"); gone != nullptr && gone->is_array()) {
        for (const core::Json& id : *gone) {
            if (id.is_string() && !mesh.isRemoved(id.get<std::string>())) mesh.removed.push_back(id.get<std::string>());
        }
    }
    // Read after the removed list, because an entry for a removed device is dropped. Malformed
    // entries are skipped one by one, and the first of several for the same id wins.
    if (const core::Json* list = core::find(file, "behind"); list != nullptr && list->is_array()) {
        for (const core::Json& item : *list) {
            if (!item.is_array() || item.size() != 2 || !item[0].is_string() || !item[1].is_string()) continue;
            const std::string id = item[0].get<std::string>();
            const std::string oldSeed = item[1].get<std::string>();
            if (!isHex32(id) || !isHex32(oldSeed) || mesh.isRemoved(id)) continue;
            if (std::none_of(mesh.behind.begin(), mesh.behind.end(), [&](const auto& b) { return b.first == id; })) {
                mesh.behind.emplace_back(id, oldSeed);
            }
        }
    }
    // An id listed both as member and as removed counts as removed.
    for (const std::string& id : mesh.removed) mesh.dropMember(id);
    return mesh;
}

bool DeviceMesh::merge(const core::Json& frame) {
    const core::Json& seedValue = core::valueAt(frame, "seed");
    const core::Json& list = core::valueAt(frame, "members");
    if (!seedValue.is_string() || !list.is_object()) throw IgnoredFrame("formato");
    const std::string& otherSeed = seedValue.get_ref<const std::string&>();
    if (!isHex32(otherSeed) || list.size() > kMaxMeshMembers) throw Refusal("Grupo inválido.");
    const std::int64_t otherEpoch = core::intAt(frame, "epoch").value_or(0);

    // Everything is checked before anything changes.
    std::vector<std::string> gone;
    if (const core::Json* removals = core::find(frame, "removed"); removals != nullptr && !removals->is_null()) {
        if (!removals->is_array()) throw IgnoredFrame("formato");
        for (const core::Json& id : *removals) {
            if (!id.is_string() || !isHex32(id.get_ref<const std::string&>())) throw Refusal("Aparelho inválido.");
            // The own id is passed over, so a peer's list cannot make this device remove itself;
            // removals already known are no change.
            if (id != deviceId && !isRemoved(id.get<std::string>())) gone.push_back(id.get<std::string>());
        }
    }
    std::vector<std::pair<std::string, MeshMember>> added;
    for (const auto& [id, value] : list.items()) {
        if (!isHex32(id)) throw Refusal("Aparelho inválido.");
        if (!isTextMap(value)) throw IgnoredFrame("formato");
        const std::string profile = core::stringAt(value, "profile").value_or("");
        const std::string platform = core::stringAt(value, "platform").value_or("");
        if (core::utf16Length(profile) > 120 || core::utf16Length(platform) > 20) throw Refusal("Identificação inválida.");
        // A removal outweighs a mention as member, whether it came in this frame or earlier. A
        // member already known keeps the profile and platform stored here.
        if (isRemoved(id) || std::find(gone.begin(), gone.end(), id) != gone.end() || member(id) != nullptr) continue;
        added.emplace_back(id, MeshMember{profile, platform});
    }
    std::size_t remaining = members.size();
    for (const std::string& id : gone) remaining -= member(id) != nullptr ? 1u : 0u;
    // Removals make room first: with 12 members, removing one of them allows one addition.
    if (remaining + added.size() > kMaxMeshMembers) throw Refusal("Limite de aparelhos do grupo excedido.");

    bool changed = false;
    // Epoch decides before seed: epoch 3 beats 2 whatever the seeds are, and at equal epochs the
    // lower text wins, so two devices that exchange frames settle on one seed in either order. A
    // frame with a losing seed still brings its members and removals.
    if (otherEpoch > epoch || (otherEpoch == epoch && otherSeed < seed)) {
        seed = otherSeed;
        epoch = otherEpoch;
        changed = true;
    }
    for (const std::string& id : gone) remove(id);
    changed = changed || !gone.empty() || !added.empty();
    for (auto& item : added) members.push_back(std::move(item));
    return changed;
}

std::string DeviceMesh::pairKey(const std::string& memberId) const { return derivedKey(seed, deviceId, memberId); }

SyncLink DeviceMesh::meshLink(const std::string& memberId) const {
    const MeshMember* found = member(memberId);
    const std::string profile = found != nullptr ? found->profile + " · " + found->platform : std::string();
    return {{"link", pairKey(memberId)},
            {"side", deviceId < memberId ? "a" : "b"},
            {"usage", "commercial"},
            {"profile", profile},
            {"remote", memberId},
            {"mesh", "true"}};
}

std::vector<SyncLink> DeviceMesh::catchUpLinks() const {
    std::vector<SyncLink> links;
    for (const auto& [id, oldSeed] : behind) {
        // An old seed equal to the present one would only repeat the normal link.
        if (member(id) == nullptr || isRemoved(id) || oldSeed == seed) continue;
        SyncLink link = meshLink(id);
        setLinkValue(link, "link", derivedKey(oldSeed, deviceId, id));
        links.push_back(std::move(link));
    }
    return links;
}

} // namespace app::sync
