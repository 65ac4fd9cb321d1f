// `pUser`: a member of the joined channel as the client knows it: the
// member's attribute record and where its pointer is on the whiteboard.
// Drawing the pointer belongs to the whiteboard view, which reads it here.
#pragma once

#include <string>

#include "foundation/pattrset.h"
#include "foundation/sysobj.h"
#include "gr/inc/gcolor.h"

// A member's remote pointer: colour, label, and the current and previous
// tip position (both coordinates negative: hidden).
class pUserPointer : public sysObj {
    SYS_DECLARE_DYNAMIC(pUserPointer, sysObj)

    static constexpr int kUnplaced = -1000;
    // Hiding puts the tip at minus the arrow's size.
    static constexpr int kHiddenX = -12;
    static constexpr int kHiddenY = -24;

    pUserPointer() = default;
    pUserPointer(const pUserPointer&) = default;
    pUserPointer& operator=(const pUserPointer&) = default;

    void SetColor(const gColor& color) {
        if (!(color == color_)) color_ = color;
    }
    gColor GetColor() const { return color_; }
    void SetLabel(const std::string& label) { label_ = label; }
    const std::string& GetLabel() const { return label_; }
    void MoveTo(int x, int y) {
        prevX_ = x_;
        prevY_ = y_;
        x_ = x;
        y_ = y;
    }
    void Hide() { MoveTo(kHiddenX, kHiddenY); }
    bool IsHidden() const { return x_ < 0 && y_ < 0; }
    int GetX() const { return x_; }
    int GetY() const { return y_; }
    int GetPrevX() const { return prevX_; }
    int GetPrevY() const { return prevY_; }

private:
    gColor color_;
    std::string label_;
    int x_ = kUnplaced, y_ = kUnplaced;
    int prevX_ = kUnplaced, prevY_ = kUnplaced;
};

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
    const pUserPointer& GetPointer() const { return pointer_; }
    pUserPointer& GetPointer() { return pointer_; }
    // The server's pseudo-member that records the channel.
    bool IsRecorder() const;

private:
    pUserAttrs attrs_;
    pUserPointer pointer_;
    int audio_ = 0;
};
