// `pUser`: a member of the joined channel as the client knows it: the
// member's attribute record and its pointer on the whiteboard.
#pragma once

#include <string>

#include "foundation/pattrset.h"
#include "foundation/sysobj.h"
#include "gr/inc/gcolor.h"
#include "gr/inc/gcursor.h"

class QPainter;

class pUser : public sysObj {
    SYS_DECLARE_DYNAMIC(pUser, sysObj)

    // A null record gives an empty one.
    explicit pUser(const pUserAttrs* attrs = nullptr);
    pUser(const std::string& nick, const std::string& realName, const std::string& email, bool privileged,
          bool readOnly);
    pUser(const pUser& other) = default;
    pUser& operator=(const pUser&) = delete;
    ~pUser() override = default;

    const std::string& GetNick() const { return attrs_.GetNick(); }
    const std::string& GetRealName() const { return attrs_.GetRealName(); }
    const std::string& GetEmail() const { return attrs_.GetEmail(); }
    bool IsPrivileged() const { return attrs_.IsPrivileged(); }
    bool IsReadOnly() const { return attrs_.IsReadOnly(); }
    // The pointer carries the nick as its label.
    void SetNick(const std::string& nick);
    void SetRealName(const std::string& name) { attrs_.SetRealName(name); }
    void SetEmail(const std::string& email) { attrs_.SetEmail(email); }
    void SetPrivileged(bool on) { attrs_.SetPrivileged(on); }
    void SetReadOnly(bool on) { attrs_.SetReadOnly(on); }
    void SetColor(const gColor& color) { pointer_.SetColor(color); }
    void SetAudio(int on) { audio_ = on; }
    bool HasAudio() const { return audio_ != 0; }
    const pUserAttrs& GetAttrs() const { return attrs_; }
    pUserAttrs& GetAttrs() { return attrs_; }
    const gCursor& GetPointer() const { return pointer_; }
    gCursor& GetPointer() { return pointer_; }
    // The pointer as the member placed it; nothing while it is hidden.
    void DrawPointer(QPainter& dc) const;
    // The server's pseudo-member that records the channel.
    bool IsRecorder() const;

private:
    pUserAttrs attrs_;
    gCursor pointer_;
    int audio_ = 0;
};
