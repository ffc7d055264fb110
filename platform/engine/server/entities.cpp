// Entity slots (edicts): allocation, freeing after the game call, the spatial index; strings.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "platform/engine/server/server_impl.h"

namespace trevik::engine {

// Equal text gives the same pointer each time. The set is node-based, so a returned pointer stays
// valid when later inserts rehash it.
const char* InternString(const std::string& text) {
    static auto* pool = new std::unordered_set<std::string>();   // never freed: see header
    return pool->insert(text).first->c_str();
}

// Works from the back of the list, so the newest request goes first. Ending an entity can run game
// code that asks for more removals; those land in the same list and this loop picks them up, while
// the flag turns a nested call into a no-op.
void ServerImpl::FlushRemovals() {
    if (flushing) return;
    flushing = true;
    while (!pendingRemovals.empty()) {
        Edict* e = pendingRemovals.back();
        pendingRemovals.pop_back();
        if (e->free) continue;
        // A client's entity leaves as the client does: the game's disconnect runs first.
        const int index = IndexOf(e);
        if (IsClientIndex(index) && clients[static_cast<size_t>(index)].active)
            DisconnectClient(index, "removed");
        else
            DestroyEntity(e);
    }
    flushing = false;
}

int ServerImpl::IndexOf(const Edict* e) const {
    if (!e || e < edicts.data() || e >= edicts.data() + edicts.size()) return -1;
    return static_cast<int>(e - edicts.data());
}

void ServerImpl::InitEdict(Edict* e) {
    // Only a slot that was free and lies past the client range counts, so preparing a used slot
    // again, as for the world, leaves the total alone. The test must come before `free` is
    // cleared.
    if (e->free && IndexOf(e) > maxClients) --freeEntitySlots;
    e->v = EntVars{};
    e->v.containingEntity = e;
    e->free = 0;
    e->privateData = nullptr;
    e->freeTime = 0.0;
    int i = IndexOf(e);
    if (i + 1 > numEdicts) numEdicts = i + 1;
}

Edict* ServerImpl::AllocEntity() {
    for (int i = maxClients + 1; i < kMaxEdicts; ++i) {
        Edict* e = Ed(i);
        // A slot freed during the current frame is passed over, so an index does not change its
        // meaning within one frame unless it was freed as reusable at once.
        if (e->free && freedInFrame[static_cast<size_t>(i)] != globals.frameCount) {
            InitEdict(e);
            return e;
        }
    }
    return nullptr;
}

int ServerImpl::CountFreeEntitySlots() const {
    int n = 0;
    for (int i = maxClients + 1; i < kMaxEdicts; ++i) n += edicts[static_cast<size_t>(i)].free ? 1 : 0;
    return n;
}

Edict* ServerImpl::AllocClientSlot() {
    for (int i = 1; i <= maxClients; ++i) {
        Edict* e = Ed(i);
        if (!clients[static_cast<size_t>(i)].active && e->free &&
            freedInFrame[static_cast<size_t>(i)] != globals.frameCount) {
            InitEdict(e);
            return e;
        }
    }
    return nullptr;
}

void ServerImpl::FreeEdictSlot(Edict* e, bool reusableAtOnce) {
    int i = IndexOf(e);
    if (!e->free && i > maxClients) ++freeEntitySlots;
    collision.Unlink(e);
    if (IsClientIndex(i)) {
        ClientSlot& slot = clients[static_cast<size_t>(i)];
        ClientLink* link = slot.link;
        // The slot is wiped before the link hears of it, so a callback already sees the client as
        // gone. The link pointer therefore has to be copied out first.
        slot = ClientSlot{};
        if (link) link->Dropped("removed");
    }
    e->v = EntVars{};
    e->v.containingEntity = e;
    e->privateData = nullptr;
    e->free = 1;
    e->freeTime = globals.time;
    // The count goes up with each freeing and InitEdict leaves it alone, so a remembered serial
    // number no longer matches once the slot is reused.
    ++e->serialNumber;
    freedInFrame[static_cast<size_t>(i)] = reusableAtOnce ? -1 : globals.frameCount;
}

void ServerImpl::DestroyEntity(Edict* e, bool reusableAtOnce) {
    if (e->free) return;
    collision.Unlink(e);
    if (e->privateData) {
        GameCall call(this);
        game.FreeObject(e);
        e->privateData = nullptr;
    }
    if (IndexOf(e) == 0) {   // the world stays; only its object goes
        InitEdict(e);
        e->v.className = InternString("worldspawn");
        return;
    }
    FreeEdictSlot(e, reusableAtOnce);
}

// Takes the entity out of the spatial index now but frees it later: inside a game call it waits in
// the list, at depth 0 it goes at once. The flag also keeps Relink from linking it again.
void ServerImpl::RemoveEntityDeferred(Edict* e) {
    e->v.flags |= kFlKillMe;
    collision.Unlink(e);
    if (std::find(pendingRemovals.begin(), pendingRemovals.end(), e) == pendingRemovals.end()) {
        pendingRemovals.push_back(e);
    }
    if (gameDepth == 0) FlushRemovals();
}

void ServerImpl::Relink(Edict* e) {
    if (e->free) return;
    // With origin x 10, mins x -16 and maxs x 16 this gives absMin x -6, absMax x 26 and size x
    // 32.
    e->v.absMin = e->v.origin + e->v.mins;
    e->v.absMax = e->v.origin + e->v.maxs;
    e->v.size = e->v.maxs - e->v.mins;
    if (e->v.flags & kFlKillMe) return;
    collision.Link(e);
}

}  // namespace trevik::engine
