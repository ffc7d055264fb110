// The engine table handed to the game library. Every entry checks what it is given: the game
// library is outside input too.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/engine/server/server_impl.h"

namespace trevik::engine {
namespace {

constexpr size_t kMaxPrecache = 512;
constexpr size_t kMaxMessageString = 1023;

// May be null, so the entries test it before following it, directly or through Valid, InUse or
// SlotOf.
ServerImpl* S() { return g_server; }

// Accepts a freed slot too, which lets a search resume from an entity that has been freed since;
// InUse is the test for changing one.
bool Valid(const Edict* e) { return S() && S()->IndexOf(e) >= 0; }
bool InUse(const Edict* e) { return Valid(e) && !e->free; }

// Returns a one-based number, with 0 for a missing path or a full list. A known path gets its old
// number back: found at position 2, it returns 3. Since numbers are positions, removing or
// reordering entries would change what numbers already handed out refer to.
int Precache(std::vector<std::string>* list, const char* path) {
    if (!path || !*path) return 0;
    auto it = std::find(list->begin(), list->end(), path);
    if (it != list->end()) return static_cast<int>(it - list->begin()) + 1;
    if (list->size() >= kMaxPrecache) {
        S()->PrintLine(std::string("Precache list full; ") + path + " not added");
        return 0;
    }
    list->push_back(path);
    return static_cast<int>(list->size());
}

int PrecacheModel(const char* path) { return S() ? Precache(&S()->models, path) : 0; }
int PrecacheSound(const char* path) { return S() ? Precache(&S()->sounds, path) : 0; }

// A name starting with '*' takes its box from the collision data and its number from the digits:
// "*3" gives 3 + 1 = 4. If no such brush model is found, box and index stay as they were. Other
// names go through the precache list, so a full list leaves modelIndex 0. Relink comes last, once
// the box is final.
void SetModel(Edict* e, const char* model) {
    if (!InUse(e)) return;
    if (!model) model = "";
    e->v.model = InternString(model);
    if (model[0] == '*') {
        Box bounds;
        if (S()->collision.BrushModelBounds(model, &bounds)) {
            e->v.mins = bounds.min;
            e->v.maxs = bounds.max;
            e->v.modelIndex = std::atoi(model + 1) + 1;
        }
    } else {
        e->v.modelIndex = PrecacheModel(model);
    }
    S()->Relink(e);
}

void SetSize(Edict* e, const Vec3* mins, const Vec3* maxs) {
    if (!InUse(e) || !mins || !maxs) return;
    // Both corners are stored before Relink, so it sees the new box as a whole.
    e->v.mins = *mins;
    e->v.maxs = *maxs;
    S()->Relink(e);
}

void SetOrigin(Edict* e, const Vec3* origin) {
    if (!InUse(e) || !origin) return;
    e->v.origin = *origin;
    S()->Relink(e);
}

void LinkEntity(Edict* e) {
    if (InUse(e)) S()->Relink(e);
}

const char* AllocString(const char* text) { return InternString(text ? text : ""); }

Edict* CreateEntity() { return S() ? S()->AllocEntity() : nullptr; }

// The class name is set before the game is called, so CreateObject already finds it on the entity.
// A zero answer means the game made nothing; the slot is then given back and the caller gets null.
Edict* CreateNamedEntity(const char* className) {
    if (!S() || !className || !*className) return nullptr;
    Edict* e = S()->AllocEntity();
    if (!e) return nullptr;
    e->v.className = InternString(className);
    int created;
    {
        // The inner braces end this call scope before the result is tested, so FreeEdictSlot runs
        // outside it.
        ServerImpl::GameCall call(S());
        created = S()->game.CreateObject(e, className);
    }
    if (!created) {
        S()->FreeEdictSlot(e, true);
        return nullptr;
    }
    return e;
}

void RemoveEntity(Edict* e) {
    if (!InUse(e)) return;
    // Index 0 is the world and must stay; other entities are handed over for deferred removal, not
    // freed on the spot.
    if (S()->IndexOf(e) == 0) {
        S()->PrintLine("RemoveEntity: the world cannot be removed");
        return;
    }
    S()->RemoveEntityDeferred(e);
}

// Distance from a point to an entity's box.
float BoxDistance(const Edict* e, const Vec3& p) {
    // Each axis adds only the gap outside the box, and a point inside gives 0. Gaps of 3, 4 and 0
    // give a distance of 5.
    Vec3 lo = e->v.origin + e->v.mins, hi = e->v.origin + e->v.maxs;
    float d2 = 0;
    for (int a = 0; a < 3; ++a) {
        float d = p[a] < lo[a] ? lo[a] - p[a] : (p[a] > hi[a] ? p[a] - hi[a] : 0.0f);
        d2 += d * d;
    }
    return std::sqrt(d2);
}

// Returns the next match after start, so passing each result back in walks through them all, and
// null ends the walk. Without a valid start it begins at 1, leaving out the world. Distance is
// measured to the box, so a large entity can match though its origin lies beyond the radius.
// Entities already marked with kFlKillMe are passed over.
Edict* FindEntityInSphere(Edict* start, const Vec3* centre, float radius) {
    if (!S() || !centre) return nullptr;
    int from = Valid(start) ? S()->IndexOf(start) + 1 : 1;
    for (int i = std::max(from, 1); i < S()->numEdicts; ++i) {
        Edict* e = S()->Ed(i);
        if (e->free || (e->v.flags & kFlKillMe)) continue;
        if (BoxDistance(e, *centre) <= radius) return e;
    }
    return nullptr;
}

// Walks like FindEntityInSphere, but a fresh search begins at 0, so the world can be found, and
// entities marked with kFlKillMe still match.
Edict* FindEntityByClassName(Edict* start, const char* className) {
    if (!S() || !className) return nullptr;
    int from = Valid(start) ? S()->IndexOf(start) + 1 : 0;
    for (int i = from; i < S()->numEdicts; ++i) {
        Edict* e = S()->Ed(i);
        if (!e->free && e->v.className && std::strcmp(e->v.className, className) == 0) return e;
    }
    return nullptr;
}

// The limit is the table size, not numEdicts, so the result may be a free slot; a caller has to
// look at its free field.
Edict* EntityOfIndex(int index) {
    return S() && index >= 0 && index < kMaxEdicts ? S()->Ed(index) : nullptr;
}

// An invalid pointer gives 0, the same answer as the world, so 0 alone does not prove the entity
// was good.
int IndexOfEntity(const Edict* e) { return Valid(e) ? S()->IndexOf(e) : 0; }
int OffsetOfEntity(const Edict* e) { return Valid(e) ? S()->IndexOf(e) : 0; }
int EntityCount() { return kMaxEdicts; }
int FreeEntityCount() { return S() ? S()->freeEntitySlots : 0; }

int PointContents(const Vec3* p) { return S() && p ? S()->collision.PointContents(*p) : kContentsEmpty; }

// The result is reset before the inputs are checked, so a caller reads defined values even when no
// trace is made. An unknown hull becomes the point hull, and an invalid skip means nothing is
// skipped.
void TraceHull(const Vec3* start, const Vec3* end, int flags, int hull, Edict* skip, TraceResult* out) {
    if (!out) return;
    *out = TraceResult{};
    if (!S() || !start || !end) return;
    if (hull < kHullPoint || hull > kHullHead) hull = kHullPoint;
    Box box = HullBox(hull);
    S()->collision.Trace(*start, *end, box.min, box.max, flags, Valid(skip) ? skip : nullptr, out);
}

void TraceLine(const Vec3* start, const Vec3* end, int flags, Edict* skip, TraceResult* out) {
    if (!out) return;
    *out = TraceResult{};
    if (!S() || !start || !end) return;
    S()->collision.TraceLine(*start, *end, flags, Valid(skip) ? skip : nullptr, out);
}

// Pitch is positive upwards and yaw is brought up from the negative half: (1, -1, 0) gives atan2
// of -45, so yaw 315 and pitch 0.
void VecToAngles(const Vec3* d, Vec3* angles) {
    if (!angles) return;
    *angles = Vec3{};
    if (!d) return;
    // A vertical vector has no heading, so yaw stays 0 and only the sign of z counts.
    if (d->x == 0 && d->y == 0) {
        angles->x = d->z > 0 ? 90.0f : (d->z < 0 ? -90.0f : 0.0f);
        return;
    }
    float yaw = static_cast<float>(std::atan2(d->y, d->x) * 180.0 / M_PI);
    if (yaw < 0) yaw += 360.0f;
    float pitch = static_cast<float>(std::atan2(d->z, std::sqrt(d->x * d->x + d->y * d->y)) * 180.0 / M_PI);
    *angles = Vec3{pitch, yaw, 0.0f};
}

Edict* CreateFakeClient(const char* name) {
    if (!S()) return nullptr;
    Edict* e = S()->AllocClientSlot();
    if (!e) return nullptr;
    int index = S()->IndexOf(e);
    std::string clean = S()->UniqueName(SanitizeName(name ? name : ""), index);
    ClientSlot& slot = S()->clients[static_cast<size_t>(index)];
    // Resetting the whole slot clears what an earlier holder left; the fields set below must
    // therefore come after it.
    slot = ClientSlot{};
    slot.active = true;
    slot.fake = true;
    slot.viewEntity = index;
    std::string info = "\\name\\" + clean;
    std::memcpy(slot.info, info.c_str(), info.size() + 1);
    e->v.flags = kFlClient | kFlFakeClient;
    e->v.netName = InternString(clean);
    return e;
}

void RunPlayerMove(Edict* e, const Vec3* viewAngles, float forwardMove, float sideMove,
                   float upMove, uint16_t buttons, uint8_t impulse, uint8_t msec) {
    if (!InUse(e) || !S()->IsClientIndex(S()->IndexOf(e))) return;
    MoveCommand m;
    if (viewAngles) m.viewAngles = *viewAngles;
    // A NaN or infinite speed becomes 0, since it would spread into every sum it enters.
    m.forwardMove = std::isfinite(forwardMove) ? forwardMove : 0.0f;
    m.sideMove = std::isfinite(sideMove) ? sideMove : 0.0f;
    m.upMove = std::isfinite(upMove) ? upMove : 0.0f;
    m.buttons = buttons;
    m.impulse = impulse;
    m.msec = msec;
    S()->PlayerMoveFor(e, m);
}

// The slot of an active client, or null for anything else. clients is indexed by entity index
// directly, without an offset.
ClientSlot* SlotOf(const Edict* e) {
    if (!Valid(e)) return nullptr;
    int i = S()->IndexOf(e);
    if (!S()->IsClientIndex(i) || !S()->clients[static_cast<size_t>(i)].active) return nullptr;
    return &S()->clients[static_cast<size_t>(i)];
}

// Hands out the slot's own buffer, not a copy. For an entity without an active slot the caller
// gets one shared static buffer instead of null.
char* GetInfoKeyBuffer(Edict* e) {
    static char serverInfo[kInfoBufferSize] = "";
    ClientSlot* slot = SlotOf(e);
    return slot ? slot->info : serverInfo;
}

const char* InfoKeyValue(const char* buffer, const char* key) {
    if (!buffer || !key) return "";
    for (const auto& [k, v] : InfoPairs(buffer)) {
        // The returned pointer has to outlive the pair list made for this loop, so the text is
        // interned instead of pointing into v.
        if (k == key) return InternString(v);
    }
    return "";
}

// Splits the info text into pairs, changes one and writes the text anew, in the form
// \name\Bob\model\x. An empty value removes the key. The client is found by index; the buffer
// argument plays no part.
void SetClientKeyValue(int clientIndex, char* /*buffer*/, const char* key, const char* value) {
    if (!S() || !key || !S()->IsClientIndex(clientIndex)) return;
    ClientSlot& slot = S()->clients[static_cast<size_t>(clientIndex)];
    if (!slot.active) return;
    std::string k = SanitizeKeyValue(key);
    std::string v = SanitizeKeyValue(value ? value : "");
    if (k.empty()) return;
    // Must happen before the pairs are rebuilt, so the info text and netName carry the same unique
    // name.
    if (k == "name" && !v.empty()) v = S()->UniqueName(SanitizeName(v), clientIndex);
    auto pairs = InfoPairs(slot.info);
    bool found = false;
    for (auto it = pairs.begin(); it != pairs.end(); ++it) {
        if (it->first == k) {
            // erase invalidates the iterator, so the loop has to stop right after it, as the break
            // below does.
            if (v.empty()) pairs.erase(it);
            else it->second = v;
            found = true;
            break;
        }
    }
    if (!found && !v.empty()) pairs.emplace_back(k, v);
    std::string text;
    for (const auto& [pk, pv] : pairs) text += "\\" + pk + "\\" + pv;
    // Equality is refused too, because the terminator needs one more byte. The old text is still
    // untouched at this point, so a refused change loses nothing.
    if (text.size() >= static_cast<size_t>(kInfoBufferSize)) {
        S()->PrintLine("SetClientKeyValue: info buffer of client " + std::to_string(clientIndex) +
                       " full; key \"" + k + "\" not set");
        return;
    }
    std::memcpy(slot.info, text.c_str(), text.size() + 1);
    Edict* e = S()->Ed(clientIndex);
    // The game is told of a name change only, and after the buffer is written, since it is given
    // slot.info to read.
    if (k == "name") {
        e->v.netName = InternString(v);
        ServerImpl::GameCall call(S());
        S()->game.ClientUserInfoChanged(e, slot.info);
    }
}

void SetView(Edict* client, Edict* view) {
    ClientSlot* slot = SlotOf(client);
    if (!slot) return;
    // A view entity that is missing or freed falls back to the client's own, so viewEntity always
    // gets a usable index.
    int index = InUse(view) ? S()->IndexOf(view) : S()->IndexOf(client);
    slot->viewEntity = index;
    if (slot->link) {
        const char* className = S()->Ed(index)->v.className;
        slot->link->View(index, className ? className : "");
    }
}

// A null client means the server's own output, where type is dropped. Text for a client without a
// link goes nowhere.
void ClientPrintf(Edict* client, int type, const char* text) {
    if (!S() || !text) return;
    if (!client) {
        S()->Print(text);
        return;
    }
    ClientSlot* slot = SlotOf(client);
    if (slot && slot->link) slot->link->Print(type, text);
}

int IsNetworkClient(const Edict* client) {
    ClientSlot* slot = SlotOf(client);
    return slot && !slot->fake ? 1 : 0;
}

// Ids are one-based list positions, so 0 can mean failure, and registering a name twice gives the
// same id. MessageBegin takes the 1 off again.
int RegisterUserMessage(const char* name, int /*size*/) {
    if (!S() || !name || !*name) return 0;
    auto& names = S()->messageNames;
    auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<int>(it - names.begin()) + 1;
    names.emplace_back(name);
    return static_cast<int>(names.size());
}

// Starts the single message under construction: the Write functions add fields to it through
// AddField, and MessageEnd sends it. Beginning again before the end throws away the fields
// gathered so far.
void MessageBegin(int destination, int messageId, const Vec3* /*origin*/, Edict* to) {
    ServerImpl* s = S();
    if (!s) return;
    if (s->messageOpen) s->PrintLine("MessageBegin: the previous message was not ended; dropped");
    s->messageOpen = true;
    s->messageDest = destination;
    s->messageTo = to;
    s->message = ReceivedMessage{};
    // An unknown id leaves the name empty and the message open. The writes that follow are still
    // collected, and MessageEnd drops the whole message with one notice.
    if (messageId >= 1 && messageId <= static_cast<int>(s->messageNames.size())) {
        s->message.name = s->messageNames[static_cast<size_t>(messageId - 1)];
    }
}

void AddField(MessageField f) {
    ServerImpl* s = S();
    if (!s) return;
    if (!s->messageOpen) {
        // messageWarned keeps a game that writes repeatedly without a begin from flooding the
        // output.
        if (!s->messageWarned) s->PrintLine("Message write without MessageBegin; ignored");
        s->messageWarned = true;
        return;
    }
    // Fields beyond 1024 are dropped without a notice, while the message itself is still sent.
    if (s->message.fields.size() < 1024) s->message.fields.push_back(std::move(f));
}

// Values are cut to the width of their field: WriteByte(300) stores 44, WriteChar(200) stores -56
// and WriteShort(40000) stores -25536.
void WriteByte(int v) { AddField({MessageField::kByte, v & 0xff, 0, {}}); }
void WriteChar(int v) { AddField({MessageField::kChar, static_cast<int8_t>(v), 0, {}}); }
void WriteShort(int v) { AddField({MessageField::kShort, static_cast<int16_t>(v), 0, {}}); }
void WriteLong(int v) { AddField({MessageField::kLong, v, 0, {}}); }
void WriteFloat(float v) { AddField({MessageField::kFloat, 0, v, {}}); }
void WriteCoord(float v) { AddField({MessageField::kCoord, 0, v, {}}); }
void WriteString(const char* t) {
    // strnlen bounds the scan, so no more than kMaxMessageString bytes are read even if no
    // terminator comes sooner.
    std::string text = t ? std::string(t, strnlen(t, kMaxMessageString)) : "";
    AddField({MessageField::kString, 0, 0, text});
}

void MessageEnd() {
    ServerImpl* s = S();
    if (!s || !s->messageOpen) return;
    // The message is closed and moved out before anything is sent, so the shared state is ready
    // for a new one on every path below.
    s->messageOpen = false;
    ReceivedMessage m = std::move(s->message);
    s->message = ReceivedMessage{};
    if (m.name.empty()) {
        s->PrintLine("MessageEnd: unregistered message id; dropped");
        return;
    }
    // Only kMsgOne looks at messageTo; any other destination goes to each index from 1 to
    // maxClients.
    if (s->messageDest == kMsgOne) {
        ClientSlot* slot = SlotOf(s->messageTo);
        if (slot && slot->link) slot->link->Message(m);   // bots receive nothing
        return;
    }
    for (int i = 1; i <= s->maxClients; ++i) s->SendMessageTo(i, m);
}

void ServerPrint(const char* text) {
    if (S() && text) S()->Print(text);
}

void AlertMessage(int /*level*/, const char* text) {
    if (S() && text) S()->Print(text);
}

void ServerCommand(const char* text) {
    if (S() && text) S()->QueueCommands(text);
}

void ServerExecute() {
    // Does nothing while gameDepth is above 0; commands queued by ServerCommand then stay waiting
    // for a later run.
    if (S() && S()->gameDepth == 0) S()->RunBuffer();
}

void AddServerCommand(const char* name, void (*handler)()) {
    ServerImpl* s = S();
    if (!s || !name || !*name || !handler) return;
    // A name taken in either table is refused, so a game command cannot replace an engine command
    // or an earlier handler.
    if (s->engineCommands.count(name) || s->gameCommands.count(name)) {
        s->PrintLine(std::string("AddServerCommand: \"") + name + "\" already exists");
        return;
    }
    s->gameCommands[name] = handler;
}

int CmdArgc() { return S() ? static_cast<int>(S()->Args().words.size()) : 0; }

// An index out of range gives an empty string, never null. Otherwise the pointer leads into the
// current argument words and is good only while they stay unchanged.
const char* CmdArgv(int index) {
    if (!S() || index < 0 || index >= CmdArgc()) return "";
    return S()->Args().words[static_cast<size_t>(index)].c_str();
}

const char* CmdArgs() { return S() ? S()->Args().args.c_str() : ""; }

int IsDedicatedServer() { return 1; }

const char* GameFolder() { return S() ? S()->gameFolder.c_str() : "."; }

// The game ends a map and names the next; a next map that cannot be had restarts this one,
// or the game would wait for a map for ever.
void ChangeLevel(const char* map) {
    ServerImpl* s = S();
    if (!s || !map) return;
    std::string name = map;
    bool good = !name.empty();
    // The name is pasted into a command line below, so only letters, digits, '_' and '-' pass; a
    // space or newline would change what that line says.
    for (char c : name) good &= std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
    if (!good) {
        s->PrintLine("ChangeLevel: bad map name \"" + SanitizeKeyValue(name) + "\"");
        // Without a running map there is nothing to restart, so the request ends here.
        if (!s->mapActive) return;
        s->PrintLine("Restarting " + s->mapName);
        name = s->mapName;
    }
    s->levelChangeTo = name;
    ++s->mapChanges;   // the map is over, whether or not the next one loads
    s->QueueCommands("map " + name);
}

void RegisterVariable(const char* name, const char* value) {
    if (S() && name && *name) S()->RegisterCvar(name, value ? value : "");
}

float CvarGetFloat(const char* name) {
    if (!S() || !name) return 0.0f;
    Cvar* v = S()->FindCvar(name);
    // A missing variable reads as 0, just like one whose number is 0.
    return v ? v->number : 0.0f;
}

const char* CvarGetString(const char* name) {
    if (!S() || !name) return "";
    Cvar* v = S()->FindCvar(name);
    // Interned so that the caller's pointer does not depend on the variable's own string, which a
    // later set may change.
    return v ? InternString(v->value) : "";
}

void CvarSetFloat(const char* name, float value) {
    if (!S() || !name || !*name) return;
    char buf[64];
    // Whole numbers are written out in full: 1234567 becomes "1234567", where %g would keep six
    // digits and give "1.23457e+06". The bound keeps the cast within int.
    if (value == std::floor(value) && std::fabs(value) < 1e9f) {
        std::snprintf(buf, sizeof buf, "%d", static_cast<int>(value));
    } else {
        std::snprintf(buf, sizeof buf, "%g", value);
    }
    S()->SetCvar(name, buf);
}

void CvarSetString(const char* name, const char* value) {
    if (S() && name && *name) S()->SetCvar(name, value ? value : "");
}

int32_t RandomLong(int32_t low, int32_t high) {
    if (!S() || high <= low) return low;
    // Both ends can come up: for 1 to 6 the range is 6, and a draw of 20 gives 1 + 20 % 6 = 3. The
    // sum is done in 64 bits because the full int32_t span has 2^32 values.
    uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
    return static_cast<int32_t>(low + static_cast<int64_t>(S()->NextRandom() % range));
}

float RandomFloat(float low, float high) {
    // Written as a negation so that a NaN bound also returns low.
    if (!S() || !(high > low)) return low;
    // 24 bits, 0 .. 1 inclusive at both ends
    double u = static_cast<double>(S()->NextRandom() >> 40) / static_cast<double>((1u << 24) - 1);
    float r = static_cast<float>(low + (static_cast<double>(high) - low) * u);
    // Rounding to float could land just outside the bounds, so the result is held within them.
    return std::clamp(r, low, high);
}

}  // namespace

// The functions above have internal linkage, so other source files reach them through this table.
// Fields are set by name, which makes their order here free, but an entry without a line here
// keeps whatever the caller's struct held.
void FillEngineApi(EngineApi* a) {
    a->version = kTrevikEngineApiVersion;
    a->PrecacheModel = PrecacheModel;
    a->PrecacheSound = PrecacheSound;
    a->SetModel = SetModel;
    a->SetSize = SetSize;
    a->SetOrigin = SetOrigin;
    a->LinkEntity = LinkEntity;
    a->AllocString = AllocString;
    a->CreateEntity = CreateEntity;
    a->CreateNamedEntity = CreateNamedEntity;
    a->RemoveEntity = RemoveEntity;
    a->FindEntityInSphere = FindEntityInSphere;
    a->FindEntityByClassName = FindEntityByClassName;
    a->EntityOfIndex = EntityOfIndex;
    a->IndexOfEntity = IndexOfEntity;
    a->OffsetOfEntity = OffsetOfEntity;
    a->EntityCount = EntityCount;
    a->FreeEntityCount = FreeEntityCount;
    a->PointContents = PointContents;
    a->TraceLine = TraceLine;
    a->TraceHull = TraceHull;
    a->VecToAngles = VecToAngles;
    a->CreateFakeClient = CreateFakeClient;
    a->RunPlayerMove = RunPlayerMove;
    a->GetInfoKeyBuffer = GetInfoKeyBuffer;
    a->InfoKeyValue = InfoKeyValue;
    a->SetClientKeyValue = SetClientKeyValue;
    a->SetView = SetView;
    a->ClientPrintf = ClientPrintf;
    a->IsNetworkClient = IsNetworkClient;
    a->RegisterUserMessage = RegisterUserMessage;
    a->MessageBegin = MessageBegin;
    a->WriteByte = WriteByte;
    a->WriteChar = WriteChar;
    a->WriteShort = WriteShort;
    a->WriteLong = WriteLong;
    a->WriteFloat = WriteFloat;
    a->WriteCoord = WriteCoord;
    a->WriteString = WriteString;
    a->MessageEnd = MessageEnd;
    a->ServerPrint = ServerPrint;
    a->AlertMessage = AlertMessage;
    a->ServerCommand = ServerCommand;
    a->ServerExecute = ServerExecute;
    a->AddServerCommand = AddServerCommand;
    a->CmdArgc = CmdArgc;
    a->CmdArgv = CmdArgv;
    a->CmdArgs = CmdArgs;
    a->IsDedicatedServer = IsDedicatedServer;
    a->ChangeLevel = ChangeLevel;
    a->GameFolder = GameFolder;
    a->RegisterVariable = RegisterVariable;
    a->CvarGetFloat = CvarGetFloat;
    a->CvarGetString = CvarGetString;
    a->CvarSetFloat = CvarSetFloat;
    a->CvarSetString = CvarSetString;
    a->RandomLong = RandomLong;
    a->RandomFloat = RandomFloat;
}

}  // namespace trevik::engine
