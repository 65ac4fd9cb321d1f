/*
 * Keeps a member's nick and the label of its pointer equal: each holds its own copy, so the
 * constructors and SetNick set both.
 */
#include "protocol/client/puser.h"

#include <strings.h>

pUser::pUser(const pUserAttrs* attrs) {
    if (attrs) attrs_ = *attrs;
    pointer_.SetLabel(attrs_.GetNick());
}

pUser::pUser(const std::string& nick, const std::string& realName, const std::string& email, bool privileged,
             bool readOnly) {
    attrs_.SetNick(nick);
    attrs_.SetRealName(realName);
    attrs_.SetEmail(email);
    attrs_.SetPrivileged(privileged);
    attrs_.SetReadOnly(readOnly);
    pointer_.SetLabel(nick);
}

// A nick changed through GetAttrs() instead would leave the old label on the pointer.
void pUser::SetNick(const std::string& nick) {
    attrs_.SetNick(nick);
    pointer_.SetLabel(nick);
}

void pUser::DrawPointer(QPainter& dc) const {
    if (!pointer_.IsHidden()) pointer_.Draw(dc);
}

// Case does not matter: "Recorder" counts as well.
bool pUser::IsRecorder() const { return strcasecmp(GetNick().c_str(), "recorder") == 0; }
