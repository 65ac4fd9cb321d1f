/*
 * Keeps a channel's description and owns its members. The finders and the iteration hand out plain
 * pointers, good only until the member is removed. GetFirstUser and NextUser share one position
 * stored in the channel, so two walks cannot be interleaved.
 */
#include "protocol/client/pchannel.h"

#include <algorithm>

#include "protocol/client/pclient.h"

pChannel::pChannel(const std::string& name, int width, int height, int Graph, int Txt, int Cursors, int ReadOnly,
                   bool accessPasswordSet, bool adminPasswordSet, int SaveStatus, int Demo, int Export2IRC,
                   int Moderated, int maxIdle, int clientCount, const std::string& url,
                   const std::string& description) {
    desc_.Name = StringItem(name);
    desc_.Width = width;
    desc_.Height = height;
    desc_.Graph = Graph;
    desc_.Txt = Txt;
    desc_.Cursors = Cursors;
    desc_.ReadOnly = ReadOnly;
    // The notice tells only whether a password is set; the non-empty marker is what makes
    // HasAccessPassword answer true.
    desc_.AccessPassword = accessPasswordSet ? kPasswordSet : "";
    desc_.AdminPassword = adminPasswordSet ? kPasswordSet : "";
    desc_.SaveStatus = SaveStatus;
    desc_.Demo = Demo;
    desc_.Export2IRC = Export2IRC;
    desc_.Moderated = Moderated;
    desc_.MaxIdle = maxIdle;
    desc_.URL = url;
    desc_.PlainText = description;
    // Kept at 0 or above, because a negative count makes GetUserCount ask the description instead.
    clientCount_ = std::max(clientCount, 0);
}

int pChannel::GetUserCount() const {
    // With 3 members held the answer is 4, whatever was announced; with none held, an announced 7
    // gives 7.
    if (!users_.empty()) return static_cast<int>(users_.size()) + 1;
    return clientCount_ >= 0 ? clientCount_ : desc_.GetClientNumber();
}

pUser* pChannel::AddUser(std::unique_ptr<pUser> user) {
    if (!user) return nullptr;
    user->SetColor(pClient::GetDefaultColor());
    users_.push_back(std::move(user));
    // The member lives on the heap, so this pointer stays good when the vector grows.
    return users_.back().get();
}

void pChannel::RemoveUser(pUser* user) {
    auto it = std::find_if(users_.begin(), users_.end(), [user](const auto& u) { return u.get() == user; });
    // A pointer not in the list changes nothing, and a walk under way keeps its place.
    if (it == users_.end()) return;
    users_.erase(it);
    position_ = 0;
}

void pChannel::RemoveAllUsers() {
    users_.clear();
    position_ = 0;
}

pUser* pChannel::FindUser(const std::string& nick) const {
    for (const auto& u : users_)
        if (u->GetNick() == nick) return u.get();
    return nullptr;
}

pUser* pChannel::FindRecorder() const {
    for (const auto& u : users_)
        if (u->IsRecorder()) return u.get();
    return nullptr;
}

pUser* pChannel::GetUserAt(int index) const {
    if (index < 0 || index >= GetListedUserCount()) return nullptr;
    return users_[static_cast<size_t>(index)].get();
}

pUser* pChannel::GetFirstUser() {
    position_ = 0;
    return NextUser();
}

pUser* pChannel::NextUser() {
    if (position_ >= users_.size()) return nullptr;
    return users_[position_++].get();
}

void pChannel::DrawPointers(QPainter& dc) const {
    // Drawn in list order, so a later arrival's pointer covers an earlier one where they overlap.
    for (const auto& user : users_) user->DrawPointer(dc);
}
