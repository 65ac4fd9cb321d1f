// `pChannel`: the client's record of one channel the server announced: its
// description and, for the channel joined, the other members in order of
// arrival.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/sysobj.h"
#include "protocol/client/puser.h"
#include "protocol/packets/pchannel.h"

class pChannel : public sysObj {
    SYS_DECLARE_DYNAMIC(pChannel, sysObj)

    // What a set password is shown as: only whether it is set is known.
    static constexpr const char* kPasswordSet = "***";

    pChannel() = default;
    explicit pChannel(const pChannelDesc& desc) : desc_(desc) {}
    // A channel announced by a creation notice.
    pChannel(const std::string& name, int width, int height, int Graph, int Txt, int Cursors, int ReadOnly,
             bool accessPasswordSet, bool adminPasswordSet, int SaveStatus, int Demo, int Export2IRC, int Moderated,
             int maxIdle, int clientCount, const std::string& url, const std::string& description);
    ~pChannel() override = default;
    pChannel(const pChannel&) = delete;
    pChannel& operator=(const pChannel&) = delete;

    const std::string& GetName() const { return desc_.Name.GetString(); }
    const pChannelDesc& GetDesc() const { return desc_; }
    pChannelDesc& GetDesc() { return desc_; }
    bool IsTextAllowed() const { return desc_.Txt != 0; }
    bool IsGraphAllowed() const { return desc_.Graph != 0; }
    bool IsCursorsAllowed() const { return desc_.Cursors != 0; }
    bool IsReadOnly() const { return desc_.ReadOnly != 0; }
    bool IsModerated() const { return desc_.Moderated != 0; }
    bool IsDemo() const { return desc_.Demo != 0; }
    bool HasAccessPassword() const { return !desc_.AccessPassword.empty(); }
    bool HasAdminPassword() const { return desc_.HasAdminPassword(); }
    const std::string& GetUrl() const { return desc_.URL; }
    const std::string& GetDescription() const { return desc_.PlainText; }

    // Members plus the own user once members are held, else what the
    // server said.
    int GetUserCount() const;
    int GetListedUserCount() const { return static_cast<int>(users_.size()); }
    // The member takes the default pointer colour.
    pUser* AddUser(std::unique_ptr<pUser> user);
    void RemoveUser(pUser* user);
    void RemoveAllUsers();
    // Compared with regard to case; null when none.
    pUser* FindUser(const std::string& nick) const;
    pUser* FindRecorder() const;
    pUser* GetUserAt(int index) const;
    // Iteration; removing a member sets it back to the first.
    pUser* GetFirstUser();
    pUser* NextUser();
    // Every member's pointer, for the whiteboard view; the painter is in
    // picture coordinates.
    void DrawPointers(QPainter& dc) const;

private:
    pChannelDesc desc_;
    std::vector<std::unique_ptr<pUser>> users_;
    size_t position_ = 0;
    // A creation notice's count; the record's own otherwise.
    int clientCount_ = -1;
};
