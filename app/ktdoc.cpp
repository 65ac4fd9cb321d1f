/*
 * Turns the client's events into updates of the chat, user, file and advertisement panes and of
 * the main frame, asking the user first where a setting calls for it. Panes and frame are looked
 * up at each use and may be null; that part of the update is then skipped. Joining or deleting a
 * channel takes two steps: the action, list kind and channel name are stored first, and
 * OnChannelListChanged acts on them once the list is there. A join then goes through JoinChannel,
 * which uses this client or starts a second instance.
 */
#include "app/ktdoc.h"

#include <QMainWindow>

#include "app/base/connectlink.h"
#include "app/cktchannelsdlg.h"
#include "app/ktapp.h"
#include "foundation/apptexts.h"
#include "foundation/sysutil.h"
#include "foundation/url.h"
#include "gr/inc/gpicture.h"
#include "protocol/client/pclient.h"

namespace {

// The author of a line: the sender's nick, or "..." for a sender unknown.
std::string AuthorOf(const pUser* user) { return user ? user->GetNick() : std::string("..."); }

// Replaces every occurrence and reports through `found` whether there was one. The search goes on
// behind the inserted text, so a `to` that contains `from` cannot loop forever. An empty `from`
// would match at every position, so it returns the text unchanged.
std::string Replace(std::string text, const std::string& from, const std::string& to, bool* found) {
    *found = false;
    if (from.empty()) return text;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
        *found = true;
    }
    return text;
}

// "(name)" with every blank and "#" made "_".
std::string Bracketed(const std::string& name) {
    std::string text = FormatStringN(2048, "(%s)", name.c_str());
    for (char& c : text)
        if (c == ' ' || c == '#') c = '_';
    return text;
}

}  // namespace

CKTDoc::CKTDoc(std::unique_ptr<KTCDocDialogs> dialogs) : KTCDocument(std::move(dialogs)) {}

CKTDoc::~CKTDoc() = default;

// ---- Settings ----

bool CKTDoc::GetAskClearImage() const {
    // Without an application object the answer is to ask, as it is for the receive and exit
    // settings below.
    const CKTApp* app = CKTApp::GetApp();
    return !app || app->GetAskClear() != 0;
}

bool CKTDoc::GetAskReceiveImage() const {
    const CKTApp* app = CKTApp::GetApp();
    return !app || app->GetAskReceive() != 0;
}

bool CKTDoc::GetAskExit() const {
    const CKTApp* app = CKTApp::GetApp();
    return !app || app->GetAskExit() != 0;
}

bool CKTDoc::GetAskLaunchUrl() const {
    // The default is the other way round here: without an application object there is no question.
    const CKTApp* app = CKTApp::GetApp();
    return app && app->GetAskLaunch() != 0;
}

std::string CKTDoc::GetAdvertDirectory() const {
    const CKTApp* app = CKTApp::GetApp();
    return app ? app->GetReceiveAdvDirectory() : std::string("/");
}

// ---- Joining and the channel list ----

std::string CKTDoc::SecondInstanceNick(const std::string& nick, const std::string& currentChannel,
                                       const std::string& name) {
    // The nick carries the channel in brackets, and the new channel takes the old one's place.
    // With current channel "Red Room" and name "Blue#1", "Ann(Red_Room)" becomes "Ann(Blue_1)". A
    // plain "Ann" has nothing to replace, so the part is appended, which also gives "Ann(Blue_1)".
    const std::string from = Bracketed(currentChannel);
    const std::string to = Bracketed(name);
    bool found = false;
    std::string result = Replace(nick, from, to, &found);
    if (!found) result += to;
    return result;
}

bool CKTDoc::LaunchInstance(const ConnectLink& link) { return CKTApp::StartInstance(link); }

bool CKTDoc::JoinChannel(const std::string& name, const std::string& password) {
    pClient* client = GetClient();
    const pClientState state = client->CopyState();
    // Only a client that is neither in a channel nor on its way into one joins by itself;
    // otherwise the present session stays as it is and another instance gets the new channel.
    if (!state.IsJoining() && !state.IsJoined()) return client->JoinChannel(name.c_str(), password.c_str()) != 0;
    const pChannel* current = client->GetCurrentChannel();
    ConnectLink link;
    // The application's own link supplies the server details; just the user, channel and channel
    // password are replaced below.
    if (const CKTApp* app = CKTApp::GetApp()) link = app->GetLink();
    link.user = SecondInstanceNick(client->GetNick(), current ? current->GetName() : std::string(), name);
    link.channel = name;
    link.channelPassword = password;
    LaunchInstance(link);
    return true;
}

int CKTDoc::RunChannelsDialog(bool join, int listKind) {
    const CKTApp* app = CKTApp::GetApp();
    CKTChannelsDlg dialog(GetClient(), !join, listKind, app ? app->GetMainFrame() : nullptr);
    // The dialog joins through JoinChannel too, so a choice from the list follows the same rule
    // about a second instance as a join by name. The lambda holds `this`, which is enough because
    // the dialog ends within this method.
    dialog.joinChannel = [this](const std::string& name, const std::string& password) {
        return JoinChannel(name, password);
    };
    return dialog.DoModal();
}

void CKTDoc::ShowJoinDialog() {
    if (KTCFrameLink* frame = GetFrameLink()) frame->PostCommand(kJoinCommand);
}

// Carries out the stored action now that the list has arrived. The two actions by name look up
// pendingChannel_ and need no list dialog; the others open the Channels dialog. Leaving early,
// through a cancelled prompt or an unknown channel, skips the final update of the chat input.
void CKTDoc::OnChannelListChanged() {
    pClient* client = GetClient();
    if (channelAction_ == kJoinByName || channelAction_ == kDeleteByName) {
        const pChannel* channel = client->FindChannel(pendingChannel_.c_str());
        if (!channel) {
            ShowAppMessage(FormatAppString(15045, {pendingChannel_}), MB_OK);
            return;
        }
        // A copy of the name, so nothing after the password prompt needs the `channel` pointer,
        // even if the list changes while the prompt is open.
        const std::string name = channel->GetName();
        std::string password;
        if (channelAction_ == kJoinByName) {
            if (channel->HasAccessPassword() &&
                GetDialogs().AskPassword(LoadAppString(15031), LoadAppString(15030), true, password) != IDOK)
                return;
            JoinChannel(name, password);
        } else {
            const pChannel* current = client->GetCurrentChannel();
            // True only if the channel to delete is the one this client is in and the client is
            // privileged. It is worked out before the prompt, which receives its opposite.
            const bool own = current && current->GetName() == name && client->IsPrivileged();
            if (GetDialogs().AskPassword(LoadAppString(15032), LoadAppString(10023), !own, password) != IDOK) return;
            client->DeleteChannel(name.c_str(), password.c_str());
        }
    } else {
        // Kinds other than 0 and 1 become 2; a stored 7 opens the dialog with 2.
        const int kind = listKind_ == 0 ? 0 : listKind_ == 1 ? 1 : 2;
        const int result = RunChannelsDialog(channelAction_ == kJoinByList, kind);
        // Cancel leads back to the command that opened the list, by posting it to the frame again.
        // A result of 0, when there was no dialog, just ends here without that.
        if (result == IDCANCEL) {
            if (KTCFrameLink* frame = GetFrameLink()) {
                if (channelAction_ == kJoinByList) frame->PostCommand(kJoinCommand);
                if (channelAction_ == kDeleteByList) frame->PostCommand(kDeleteCommand);
            }
            return;
        }
        if (result != IDOK) return;
    }
    UpdateChatInput();
}

// ---- Members ----

void CKTDoc::UpdateChatInput() const {
    if (KTCChatPane* chat = GetChatView()) chat->UpdateInputState();
}

void CKTDoc::OnOwnReadOnlyChanged(int) { UpdateChatInput(); }

// Rebuilds everything that depends on the membership instead of adjusting it: user rows, recorder
// bar, chat, title and palette. Chat lines and half-typed input are dropped as well. With no
// current channel the user list stays empty and the recorder bar is hidden.
void CKTDoc::OnUsersChanged() {
    // Every reset of the session lists the users anew.
    CloseWaitBoxWhenIdle();
    pClient* client = GetClient();
    pChannel* channel = client->GetCurrentChannel();
    if (KTCUserPane* users = GetUserView()) {
        users->ClearUserList();
        if (channel) {
            // The client's own user gets the first row, ahead of the channel's listed users.
            users->AddUserRow(*client->GetOwnUser());
            for (int i = 0; i < channel->GetListedUserCount(); ++i)
                if (const pUser* user = channel->GetUserAt(i)) users->AddUserRow(*user);
        }
    }
    KTCFrameLink* frame = GetFrameLink();
    if (frame) frame->ShowRecorderBar(channel && channel->FindRecorder());
    if (KTCChatPane* chat = GetChatView()) {
        chat->ClearChat();
        chat->ClearInput();
    }
    if (frame) {
        frame->RecalcPanes();
        frame->UpdatePalette();
    }
    SetTitle(GetTitle());
    UpdateChatInput();
    if (KTCChatPane* chat = GetChatView()) chat->RepaintNow();
    RepaintCanvas();
}

void CKTDoc::OnUserJoined(pUser* user) {
    if (!user) return;
    if (KTCUserPane* users = GetUserView()) users->AddUserRow(*user);
    UpdateChatInput();
    if (user->IsRecorder())
        if (KTCFrameLink* frame = GetFrameLink()) frame->ShowRecorderBar(true);
}

void CKTDoc::OnUserLeft(pUser* user) {
    if (!user) return;
    if (KTCUserPane* users = GetUserView()) users->RemoveUserRow(*user);
    UpdateChatInput();
    if (user->IsRecorder())
        if (KTCFrameLink* frame = GetFrameLink()) {
            // The member is still listed while this runs.
            const pChannel* channel = GetClient()->GetCurrentChannel();
            // FindRecorder may therefore return the very member who is leaving, and that must not
            // keep the bar open. If Ann leaves and the search gives Ann, the bar goes; if it gives
            // Bob, it stays.
            const pUser* recorder = channel ? channel->FindRecorder() : nullptr;
            frame->ShowRecorderBar(recorder && recorder != user);
        }
}

void CKTDoc::OnUserChanged(pUser* user) {
    if (!user) return;
    if (KTCUserPane* users = GetUserView()) users->UpdateUserRow(*user);
    UpdateChatInput();
    // The own user is recognised by nick, not by pointer; changes to other members leave the
    // palette alone.
    if (user->GetNick() == GetClient()->GetNick())
        if (KTCFrameLink* frame = GetFrameLink()) frame->UpdatePalette();
}

void CKTDoc::OnUserInfo(const char* oldNick, pUser* user) {
    if (!user) return;
    // The old nick goes along because the row was listed under it.
    if (KTCUserPane* users = GetUserView()) users->RenameUserRow(oldNick ? oldNick : "", *user);
    SetTitle(GetTitle());
}

void CKTDoc::OnUserKicked(const std::string& by, const std::string& whom) {
    ShowAppMessage(FormatAppString(10030, {by, whom}), MB_OK);
}

void CKTDoc::OnUserFound(pUser* user) {
    if (!user) return;
    if (KTCUserPane* users = GetUserView()) users->ShowUserInfo(*user, LoadAppString(10021));
}

// ---- Chat ----

void CKTDoc::AddChatLine(pUser* sender, const std::string& text, bool isPrivate) {
    // Private lines get kChatPrivateIn whoever sent them. Public lines are outgoing when the
    // author's nick equals the client's own, so an unknown sender, shown as "...", normally counts
    // as incoming.
    const std::string author = AuthorOf(sender);
    int kind = kChatPrivateIn;
    if (!isPrivate) kind = author == GetClient()->GetNick() ? kChatOutgoing : kChatIncoming;
    if (KTCChatPane* chat = GetChatView()) chat->AddChatLine(author, text, kind);
}

void CKTDoc::OnChatText(pUser* sender, const std::string& text) { AddChatLine(sender, text, false); }
void CKTDoc::OnPrivateText(pUser* sender, const std::string& text) { AddChatLine(sender, text, true); }

void CKTDoc::OnClearChat(pUser* sender) {
    if (ShowAppMessage(FormatAppString(10016, {AuthorOf(sender)}), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    if (KTCChatPane* chat = GetChatView()) chat->ClearChat();
}

// ---- Whiteboard questions ----

void CKTDoc::OnRemoteWipe(pUser* sender, int frame) {
    // The question comes up only for a user who can draw and has the setting on; for others the
    // wipe goes straight to the base class. Answering No returns before the base class is called.
    if (CanDraw() && GetAskClearImage()) {
        const std::string text = FormatAppString(10014, {sender ? sender->GetNick() : std::string()});
        if (ShowAppMessage(text, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    KTCDocument::OnRemoteWipe(sender, frame);
}

// Returns 1 to accept and 0 to refuse. A user who cannot draw, or who has the question turned off,
// accepts without being asked.
int CKTDoc::AskAcceptImage(pUser* sender, long size) {
    if (!CanDraw() || !GetAskReceiveImage()) return 1;
    const std::string who = sender ? "User " + sender->GetNick() : std::string("Server");
    // Rounds up to whole kilobytes: 1024 bytes show as 1, 1025 as 2. Zero or negative sizes show
    // as 0.
    const long kb = size > 0 ? (size + 1023) / 1024 : 0;
    const std::string text = FormatAppString(10017, {who, FormatString("%ld", kb)});
    return ShowAppMessage(text, MB_YESNO | MB_ICONQUESTION) == IDYES ? 1 : 0;
}

// ---- Files ----

int CKTDoc::FileIndex(const pFile* file) const {
    const pFileList& files = GetClient()->GetFiles();
    for (int i = 0; i < files.GetCount(); ++i)
        if (files.GetAt(i) == file) return i;
    return -1;
}

void CKTDoc::OnFilesChanged() {
    KTCFilesPane* pane = GetFilesView();
    if (!pane) return;
    pane->ClearFileList();
    const pFileList& files = GetClient()->GetFiles();
    for (int i = 0; i < files.GetCount(); ++i)
        if (const auto* file = dynamic_cast<const pFile*>(files.GetAt(i))) pane->AddFileRow(*file);
}

void CKTDoc::OnFileAdded(pFile* file) {
    if (!file) return;
    if (KTCFilesPane* pane = GetFilesView()) pane->AddFileRow(*file);
    // The new file is already in the client's list here, so a count of 1 means the list was empty
    // before and the panes need a new layout.
    if (GetClient()->GetFiles().GetCount() == 1)
        if (KTCFrameLink* frame = GetFrameLink()) frame->RecalcPanes();
}

void CKTDoc::OnFileRemoved(pFile* file) {
    // The file must still be in the client's list at this point, since its index names the row to
    // remove. For the same reason a count of 1 below means that the last file is going.
    const int index = FileIndex(file);
    if (index < 0) return;
    if (KTCFilesPane* pane = GetFilesView()) pane->RemoveFileRow(index);
    if (GetClient()->GetFiles().GetCount() == 1)
        if (KTCFrameLink* frame = GetFrameLink()) frame->RecalcPanes();
}

int CKTDoc::AskSaveFile(pUser* author, long size, std::string& path, int& execute) {
    KTCFilesPane* pane = GetFilesView();
    // Without a files pane the answer is 0, and `path` and `execute` keep their values.
    return pane ? pane->AskSaveFile(author, size, path, execute) : 0;
}

void CKTDoc::OnFileReceived(pUser*, const std::string& path, long transferId, int execute) {
    if (!execute) return;
    if (KTCFilesPane* pane = GetFilesView()) pane->OpenReceivedFile(path, static_cast<uint32_t>(transferId));
}

void CKTDoc::OnTransferProgress(pFile* file, int percent) {
    if (!file) return;
    // Progress for a file that is no longer listed is dropped. The start and done events arrive
    // here too, as 0 and 100 percent.
    const int index = FileIndex(file);
    if (index < 0) return;
    if (KTCFilesPane* pane = GetFilesView()) pane->SetFileProgress(index, percent);
}

// ---- Advertisements ----

void CKTDoc::OnAdvertListChanged() {
    // Uses the advertisement directory as a cache. A local file whose size equals the announced
    // one is shown at once; one of another size is removed and requested again, and a missing one
    // is simply requested. Requested ones reach the pane later through OnAdvertReceived.
    pClient* client = GetClient();
    pFileList& adverts = client->GetAdverts();
    const std::string dir = GetAdvertDirectory();
    for (int i = 0; i < adverts.GetCount(); ++i) {
        pFileInfo* advert = adverts.GetAt(i);
        if (!advert) continue;
        // Only the name's last part: a second list keeps the same path.
        std::string name, extension;
        SplitPathString(advert->GetName(), nullptr, &name, &extension);
        // Plain joining, so the directory has to end with a separator: "/adv/" and "ban.gif" give
        // "/adv/ban.gif".
        const std::string path = dir + name + extension;
        advert->SetName(path);
        const bool exists = IsFile(path);
        if (exists && static_cast<uint64_t>(GetFileLength(path)) == advert->GetSize()) {
            if (KTCAdvsPane* pane = GetAdvsView()) pane->AddAdvert(path);
        } else {
            if (exists) RemoveFile(path);
            client->RequestAdvert(advert->GetId());
        }
    }
}

void CKTDoc::OnAdvertReceived(const std::string& path, long) {
    if (KTCAdvsPane* pane = GetAdvsView()) pane->AddAdvert(path);
}

void CKTDoc::OnBlockingBegin() {
    // Advertisement timers rest from here until OnBlockingEnd starts them again.
    if (KTCAdvsPane* pane = GetAdvsView()) pane->StopTimers();
}

void CKTDoc::OnBlockingEnd() {
    if (KTCAdvsPane* pane = GetAdvsView()) pane->StartTimers();
}

// ---- Entering a channel ----

void CKTDoc::OnChannelEntered() {
    // Collects the addresses found in the channel's URL text, asks once for all of them if the
    // setting says so, then handles each in turn. A No drops them all, including those that would
    // only have gone into the address box.
    const pChannel* channel = GetClient()->GetCurrentChannel();
    if (!channel) return;
    std::vector<std::string> matches;
    UrlScanner scanner(channel->GetUrl());
    for (auto at = scanner.Find(); at >= 0; at = scanner.FindNext()) {
        std::string match = scanner.GetMatchText();
        if (!match.empty()) matches.push_back(match);
    }
    if (matches.empty()) return;
    if (GetAskLaunchUrl()) {
        std::string list;
        for (const std::string& m : matches) list += "\n" + m;
        if (ShowAppMessage(FormatAppString(10093, {list}), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    }
    KTCFrameLink* frame = GetFrameLink();
    KTCHtmlPane* html = GetHtmlView();
    for (const std::string& m : matches) {
        // The channel's creator chose these: only web pages open by
        // themselves, the rest wait in the address box for the user.
        if (IsWebAddress(m)) {
            if (frame) frame->OpenUrl(m);
        } else if (html) {
            html->AddToHistory(m);
        }
    }
}

// ---- Closing ----

bool CKTDoc::SaveModified() {
    // The modified flag is set afresh at each close. Without a picture, or with the exit question
    // turned off, it is cleared, so closing goes ahead unasked.
    if (GetPicture() && GetAskExit())
        SetModifiedFlag(IsPictureModified());
    else
        SetModifiedFlag(false);
    if (!IsModified()) return true;
    const int answer = ShowAppMessageId(10088, MB_YESNOCANCEL | MB_ICONQUESTION);
    // Cancel is the one answer that keeps the document open.
    if (answer == IDCANCEL) return false;
    if (answer == IDYES) OnExport();
    return true;
}
