// The in-process human client that tests join with.
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/server/server_impl.h"

namespace trevik::engine {

// The in-process client's link: it keeps what it receives.
class LocalLink : public ClientLink {
public:
    explicit LocalLink(LocalClient* c) : client_(c) {}
    void Print(int type, const std::string& text) override;
    void Message(const ReceivedMessage& m) override;
    void View(int index, const std::string& className) override;
    void Joined(int index, const std::string& name) override;
    void Dropped(const std::string& reason) override;

private:
    // Not owned. ConnectLocal hands both objects to the server, which holds them through
    // unique_ptr, so this address stays the same when its lists grow.
    LocalClient* client_;
};

void LocalLink::Print(int type, const std::string& text) { client_->prints_.push_back({type, text}); }
void LocalLink::Message(const ReceivedMessage& m) { client_->messages_.push_back(m); }
void LocalLink::View(int index, const std::string&) { client_->viewEntity_ = index; }
void LocalLink::Joined(int index, const std::string& name) {
    client_->index_ = index;
    client_->name_ = name;
    client_->viewEntity_ = index;
}
// Index 0 marks the client as out of the game, and Entity() then returns null. Prints and messages
// received so far stay readable.
void LocalLink::Dropped(const std::string& reason) {
    client_->index_ = 0;
    client_->dropReason_ = reason;
}

Edict* LocalClient::Entity() const { return index_ > 0 ? server_->Ed(index_) : nullptr; }

void LocalClient::Command(const std::string& line) {
    if (!Connected()) return;
    // The counter starts again from zero for each command given here, so earlier commands do not
    // use up this one's share.
    server_->commandsThisRun = 0;
    server_->RunClientCommand(index_, line);
    server_->RunBuffer();
}

void LocalClient::SetMove(const Vec3& viewAngles, float forwardMove, float sideMove, float upMove,
                          uint16_t buttons, uint8_t impulse) {
    if (!Connected()) return;
    // Writes straight into the server's slot for this client and runs nothing; the values wait
    // there as the client's current move.
    MoveCommand& m = server_->clients[static_cast<size_t>(index_)].move;
    m.viewAngles = viewAngles;
    m.forwardMove = forwardMove;
    m.sideMove = sideMove;
    m.upMove = upMove;
    m.buttons = buttons;
    m.impulse = impulse;
}

void LocalClient::Disconnect() {
    if (!Connected()) return;
    server_->DisconnectClient(index_, "disconnected");
    server_->RunBuffer();
}

// Returns copies in order of arrival, so the result outlives a later ClearReceived.
std::vector<ReceivedMessage> LocalClient::MessagesNamed(const std::string& name) const {
    std::vector<ReceivedMessage> out;
    for (const auto& m : messages_) {
        if (m.name == name) out.push_back(m);
    }
    return out;
}

// Looks at one print at a time: text that was split over two prints is not found.
bool LocalClient::PrintsContain(const std::string& text) const {
    for (const auto& p : prints_) {
        if (p.text.find(text) != std::string::npos) return true;
    }
    return false;
}

// Empties only the two logs; index, view entity and drop reason stay as they are.
void LocalClient::ClearReceived() {
    prints_.clear();
    messages_.clear();
}

// Returns null when the server refuses, with the reason copied to rejectReason if the caller gave
// one. On success the pointer still belongs to the server, so the caller must not delete it.
LocalClient* Server::ConnectLocal(const std::string& name, std::string* rejectReason) {
    ServerImpl* s = impl_.get();
    auto client = std::unique_ptr<LocalClient>(new LocalClient(s, SanitizeName(name)));
    auto link = std::make_unique<LocalLink>(client.get());
    std::string reason;
    s->commandsThisRun = 0;
    Edict* e = s->ConnectHuman(name, link.get(), &reason);
    // Taken before the move below, which leaves `client` empty.
    LocalClient* out = client.get();
    // Link and client are stored before the result is looked at, so both live on even after a
    // refusal.
    s->localLinks.push_back(std::move(link));
    s->localClients.push_back(std::move(client));
    if (!e) {
        out->dropReason_ = reason;
        if (rejectReason) *rejectReason = reason;
        return nullptr;
    }
    return out;
}

}  // namespace trevik::engine
