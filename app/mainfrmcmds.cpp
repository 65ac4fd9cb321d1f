/*
 * Keeps two fixed tables, one of commands with their menu labels and prompts and one of texts, and
 * works out how a command should look at a given moment. Lookups scan a table by id and take the
 * first match, so the order of rows matters only if an id is repeated. The state calculation reads
 * the client for connection, channel and rights, and takes what it needs to know of the panes from
 * the inputs passed in. It changes neither, so it can be run again whenever something may have
 * changed. Labels that depend on state are fetched from the text table by id.
 */
#include "app/mainfrmcmds.h"

#include <algorithm>
#include <cstdio>

#include "foundation/apptexts.h"
#include "protocol/client/pchannel.h"
#include "protocol/client/pclient.h"
#include "protocol/client/puser.h"

namespace {

using namespace kt_cmd;

// Each row is an id, a menu label and a prompt. A tab in the label sets off the shortcut, and a
// line feed in the prompt divides the status bar text from the tool tip. Commands with an empty
// label still need their row, because their prompt and tip are found through it.
const std::vector<KTCCommandInfo> kCommands = {
    // &Server
    {kConnect, "&Connect...", "Connect to server\nConnect"},
    {kDisconnect, "&Disconnect...", "Disconnect from the server\nDisconnect"},
    {kPing, "&Ping", "Ping the server\nPing"},
    {kExit, "E&xit", "Quit the application; prompts to save whiteboard\nExit"},
    // &Channel
    {kCreate, "&Create..\tCtrl+N", "Create new channel\nCreate"},
    {kJoin, "&Join...\tCtrl+J", "Join to channel\nJoin"},
    {kLeave, "&Leave...\tCtrl+L", "Leave current channel\nLeave"},
    {kDeleteChannel, "&Delete...\tCtrl+D", "Delete channel\nDelete"},
    // &Edit
    {kCut, "Cu&t\tCtrl+X", "Cut the selection and put it on the Clipboard\nCut"},
    {kCopy, "&Copy\tCtrl+C", "Copy the selection and put it on the Clipboard\nCopy"},
    {kPaste, "&Paste\tCtrl+V", "Insert Clipboard contents\nPaste"},
    {kUndo, "", "Undo the last action\nUndo"},
    // &View
    {kWhiteboard, "&Whiteboard", "Start the Whiteboard\nWhiteboard"},
    {kCollaboration, "&Collaboration", "Start the Collaboration Browsing\nCollaboration"},
    {kAdvertisement, "Show/Hide &Advertisement", "Show or Hide the advertisement window\nAdvertisement"},
    {kPalette, "Show/Hide &Palette", "Show or Hide the tool palette\nPalette"},
    {kToolBar, "Show/Hide &Tool bar", "Show or Hide the toolbars\nToolbar"},
    {kStatusBar, "Show/Hide &Status bar", "Show or Hide the status bar\nStatus bar"},
    // &Whiteboard
    {kImport, "&Import from file...\tCtrl+I", "Open an existing image and import it to the whiteboard\nImport"},
    {kExport, "&Export to file...\tCtrl+E", "Save the whiteboard to  an image file\nExport"},
    {kFont, "Choose &font...", "Choose font for whiteboard text\nFont"},
    {kHidePointer, "&Hide my pointer", "Hide my pointer\nHide pointer"},
    {kSendBoard, "&Send whiteboard...\tCtrl+S", "Send the whiteboard to all users in the channel\nSend whiteboard"},
    {kClearBoard, "&Clear whiteboard...\tCtrl+B", "Clear the whiteboard\nClear whiteboard"},
    {kCaptureDesktop, "Capture &desktop\tCtrl+K", "Capture the desktop\nCapture desktop"},
    {kCaptureWindow, "Capture &window...\tCtrl+W", "Capture window \nCapture window"},
    {kCaptureRect, "Capture &rectangle...\tCtrl+R", "Capture rectangular area\nCapture rectangle"},
    {kCaptureVideo, "Capture &video...", "Capture from video\nCapture video"},
    // Co&llaboration
    {kBack, "&Back", "Goes back one step.\nBack"},
    {kForward, "&Forward", "Goes forward one step.\nForward"},
    {kStop, "&Stop", "Stops opening a file.\nStop"},
    {kRefresh, "&Refresh", "Refreshes the contents of the current page.\nRefresh"},
    {kPrint, "&Print", "Print this page\nPrint"},
    // Cha&t
    {kSaveChat, "&Save as...", "Save the chat to file\nSave chat"},
    {kClearChat, "&Clear...", "Clear the chat\nClear chat"},
    {kChatLog, "Start/Stop &log to file", "Start or stop chat log to file."},
    // &User
    {kPrivileges, "Grant/Take away &privileges...",
     "Grant or take away privileges of selected user\nPrivileges"},
    {kAccessMode, "Read and write/Read only &mode...",
     "Set read and write or read only permission of selected user\nMode"},
    {kUserInfo, "Show &information...", "Show information about selected user\nInfo"},
    {kUserColor, "Choose &color...", "Choose color of selected user\nColor"},
    {kPrivateMessage, "Send p&rivate message...", "Send private message to selected user\nPrivate message"},
    {kMailTo, "Send mail &to...", "Send mail to selected user\nSend mail"},
    {kPingUser, "Pin&g", "Ping selected user\nPing user"},
    {kKick, "&Kick off...", "Kick off selected user from channel\nKick off"},
    {kWatch, "&Watch...", "Watch for user(s)\nWatch"},
    {kClearWatch, "C&lear watches", "Clear all watches\nClear watches"},
    // &Files
    {kSendFile, "&Send...", "Choose file and send it to channel\nSend file"},
    {kReceiveFile, "&Receive...", "Receive the selected file from channel\nReceive file"},
    {kDeleteFile, "&Delete...", "Remove the selected file from channel\nRemove file"},
    // &Audio
    {kTalk, "Start/Stop talk", ""},
    {kAudioSettings, "Show/Hide audio settings", ""},
    // &Options
    {kPersonalInfo, "Change personal &info...", "Change my personal information\nChange info"},
    {kFileTypes, "Edit file &types...", "Edit file types\nEdit types"},
    {kCustomColors, "Customize &colors...", "Customize colors\nCustom colors"},
    {kToggles, "To&ggles...", "Confirmation toggles\nToggles"},
    // &Help
    {kHelpIndex, "&Index...\tF1", "Displays help topics.\nHelp"},
    {kAbout, "&About ...", "Display program information, version number and copyright\nAbout"},
    // Bars and the whiteboard's pop-up only
    {kFirstFrame, "", "Switch to the first frame\nFirst"},
    {kPrevFrame, "", "Switch to the previuos frame\nPrevious"},
    {kFrameNumber, "", "Frame number\nFrame"},
    {kNextFrame, "", "Switch to the next frame\nNext"},
    {kLastFrame, "", "Switch to the last frame\nLast"},
    {kFontName, "", "Change font name.\nFontName"},
    {kFontSize, "", "Change font size.\nFontSize"},
    {kBold, "", "Switch to the bold font.\nBold"},
    {kItalic, "", "Switch to the italic font.\nItalic"},
    {kAddFrame, "&Add new frame", ""},
    {kDeleteFrame, "&Delete frame...", ""},
    {kRecord, "", "Start recording the session\nRecord"},
    {kPlay, "", "Play the record\nPlay"},
    {kStopRecord, "", "Stop the record\nStop"},
    {kPause, "", "Pause the record\nPause"},
};

// One text with its id. The text is a pointer to a string literal, so a row owns nothing and the
// table needs no cleanup.
struct Text {
    int id;
    const char* text;
};

// The frame's own texts; the shared table is asked for any other id.
const Text kTexts[] = {
    {10005, "Are you sure you want to leave current channel ?"},
    {10015, "Are you sure you want to clear the whiteboard?"},
    {10024, "Are you sure you want to take away privileges ?"},
    {10025, "Are you sure you want to kick off user ?"},
    {10035, "Are you sure you want to grant privileges ?"},
    {10037, "Are you sure you want to remove file %1 ?"},
    {10039, "Are you sure you want to set read only mode ?"},
    {10040, "Are you sure you want to set read and write mode ?"},
    {10047, "Delete"},
    {10049, "Choose URL browser."},
    {10050, "Choose application."},
    {10048, "Delete"},
    {10054, "Channel : %1."},
    {10056, "User : %1."},
    {10066, "Are you sure you want to clear the chat?"},
    {10069, "Show &Palette"},
    {10070, "Hide &Palette"},
    {10071, "Show &Tool bar"},
    {10072, "Hide &Tool bar"},
    {10073, "Show &Status bar"},
    {10074, "Hide &Status bar"},
    {10075, "Grant &privileges..."},
    {10076, "Take away &privileges..."},
    {10077, "Read and write &mode..."},
    {10078, "Read only &mode..."},
    {10079, "Start &log to file..."},
    {10080, "Stop &log to file"},
    {10094, "Save as"},
    {10095, "Start log to file"},
    {10098, "Are you sure you want to disconnect from server ?"},
    {10099, "Show &Advertisement"},
    {10100, "Hide &Advertisement"},
    {10109, "Grant moderation &privileges..."},
    {10110, "Take away moderation &privileges..."},
    {10111, "Presenter &mode..."},
    {10112, "Observer &mode..."},
    {10113, "Are you sure you want to take away moderation privileges ?"},
    {10114, "Are you sure you want to grant moderation privileges ?"},
    {10115, "Are you sure you want to set observer mode ?"},
    {10116, "Are you sure you want to set presenter mode ?"},
    {10130, "%d of %d"},
    {10131, "Would you like to clear Current frame only\nor All frames ?"},
    {10137, "Are you sure you want to delete the current frame ?"},
    {10145, "Show &Audio settings"},
    {10146, "Hide &Audio settings"},
    {10148, "Location :"},
    {15013, "&All Frames"},
    {15014, "&Current Frame"},
    {15032, "Admin password :"},
    {57345, "Ready"},
};

// Splits a command's prompt at its first line feed. For "Ping the server\nPing" the result is
// "Ping" with `tip` set and "Ping the server" without it. An unknown id gives an empty string.
std::string Prompt(int id, bool tip) {
    const KTCCommandInfo* info = FindMainFrameCommand(id);
    if (!info) return {};
    const std::string all = info->prompt;
    const size_t lf = all.find('\n');
    // A prompt with no line feed, such as that of kChatLog, has no tip.
    if (tip) return lf == std::string::npos ? std::string() : all.substr(lf + 1);
    // With no line feed `lf` is npos, and substr then takes the whole prompt.
    return all.substr(0, lf);
}

// Looks a name up in the current channel. The result is null when there is no current channel, the
// name is empty or the channel has no such user, so callers must test it.
const pUser* Member(const pClient& client, const std::string& name) {
    const pChannel* channel = client.GetCurrentChannel();
    return channel && !name.empty() ? channel->FindUser(name) : nullptr;
}

}  // namespace

// The table is built during static initialisation, so code that runs in another source file's
// static initialisers can't rely on it being filled yet.
const std::vector<KTCCommandInfo>& MainFrameCommands() { return kCommands; }

// Settles whom a user command is about: the selected name, or the client's own nick when nothing
// is selected. If that name isn't found in the channel, `member` stays null and both flags come
// from the client itself, even when another name was selected.
KTCUserTarget FindUserTarget(const pClient& client, const std::string& selected) {
    KTCUserTarget t;
    t.name = selected.empty() ? client.GetNick() : selected;
    t.member = Member(client, t.name);
    t.privileged = t.member ? t.member->IsPrivileged() : client.IsPrivileged();
    t.readOnly = t.member ? t.member->IsReadOnly() : client.IsReadOnly();
    return t;
}

// Returns a pointer into the constant table, or null for an unknown id. The table doesn't change
// after it is built, so the pointer may be kept.
const KTCCommandInfo* FindMainFrameCommand(int id) {
    auto it = std::find_if(kCommands.begin(), kCommands.end(), [id](const KTCCommandInfo& c) { return c.id == id; });
    return it == kCommands.end() ? nullptr : &*it;
}

std::string CommandPrompt(int id) { return Prompt(id, false); }
std::string CommandTip(int id) { return Prompt(id, true); }

// The table here is searched first, so its text wins over a shared one with the same id.
std::string MainFrameString(int id) {
    for (const Text& t : kTexts)
        if (t.id == id) return t.text;
    return LoadAppString(id);
}

// Starts from a default state and lets the command's case change just the parts that depend on the
// situation. A case that doesn't set `enabled`, or doesn't call `text` or `check`, leaves that
// part at its default.
KTCCommandState ComputeCommandState(int id, const pClient& c, const KTCCommandInputs& in) {
    // Both flags below are read from this one copy, so they describe the same moment.
    const pClientState state = c.CopyState();
    const bool connected = state.IsConnected();
    const bool joined = state.IsJoined();
    const pChannel* channel = c.GetCurrentChannel();
    const std::string own = c.GetNick();
    KTCCommandState s;
    auto text = [&s](int textId) { s.text = MainFrameString(textId); };
    // Marks the command as a toggle even when it is off, so that it can be drawn unchecked rather
    // than as a plain command.
    auto check = [&s](bool on) {
        s.checkable = true;
        s.checked = on;
    };
    switch (id) {
    case kConnect: s.enabled = !connected; break;
    case kDisconnect: s.enabled = c.IsAllowed(1); break;
    case kPing:
    case kJoin:
    case kChatLog:
    case kWatch:
    case kClearWatch: s.enabled = connected; break;
    case kCreate: s.enabled = c.IsAllowed(3); break;
    case kLeave: s.enabled = c.IsAllowed(5); break;
    case kDeleteChannel: s.enabled = c.IsAllowed(6); break;
    // Cutting from the board alters it and so needs the drawing right; cutting from the input box
    // doesn't. Copy, below, needs no right for either.
    case kCut: s.enabled = (in.canDraw && in.boardSelection) || in.inputSelection; break;
    case kCopy: s.enabled = in.inputSelection || in.boardSelection; break;
    // There are two ways to paste: onto the board, which needs the drawing right, or clipboard
    // text, which needs a joined channel.
    case kPaste: s.enabled = (in.canPasteBoard && in.canDraw) || (in.clipboardText && joined); break;
    case kUndo: s.enabled = in.canUndoInput; break;
    case kWhiteboard: check(in.whiteboardShown); break;
    case kCollaboration:
        s.enabled = in.htmlExists;
        // Without an HTML view this stays unchecked as well as disabled, even if the whiteboard is
        // hidden.
        check(in.htmlExists && !in.whiteboardShown);
        break;
    // The label names what the command would do next: while the strip is shown it reads "Hide
    // &Advertisement". The palette, tool bar and status bar labels work the same way.
    case kAdvertisement: text(in.advertShown ? 10100 : 10099); break;
    case kPalette:
        s.enabled = in.canDraw && in.whiteboardShown;
        text(in.paletteVisible ? 10070 : 10069);
        break;
    case kToolBar: text(in.toolBarVisible ? 10072 : 10071); break;
    case kStatusBar: text(in.statusBarVisible ? 10074 : 10073); break;
    case kImport:
    case kFont:
    case kCaptureDesktop:
    case kCaptureWindow:
    case kCaptureRect:
    case kCaptureVideo:
    case kFontName:
    case kFontSize: s.enabled = in.canDraw; break;
    case kBold:
        s.enabled = in.canDraw;
        check(in.bold);
        break;
    case kItalic:
        s.enabled = in.canDraw;
        check(in.italic);
        break;
    case kHidePointer: s.enabled = in.pointerShown; break;
    case kSendBoard: s.enabled = in.canSendPicture; break;
    // Outside a channel the board can be cleared without the drawing right; once joined, the right
    // is needed.
    case kClearBoard: s.enabled = !joined || in.canDraw; break;
    case kBack:
    case kForward:
    case kRefresh: s.enabled = !in.whiteboardShown && in.htmlExists && in.htmlEnabled; break;
    // Differs from Back, Forward and Refresh in also needing a page load in progress. Print,
    // below, doesn't ask for `htmlEnabled`.
    case kStop: s.enabled = !in.whiteboardShown && in.htmlExists && in.htmlBusy && in.htmlEnabled; break;
    case kPrint: s.enabled = !in.whiteboardShown && in.htmlExists; break;
    case kSaveChat:
    case kClearChat: s.enabled = !in.chatEmpty; break;
    case kPrivileges: {
        s.enabled = joined;
        // The moderation test below needs a channel, so without one the label falls back to the
        // plain grant text.
        if (!channel) {
            text(10075);
            break;
        }
        const bool privileged = FindUserTarget(c, in.selectedName).privileged;
        // The label offers the opposite of what the user has now, in the wording of the channel's
        // kind. A privileged user gives 10110, "Take away moderation &privileges...", in a
        // moderated channel and 10076, "Take away &privileges...", in another.
        text(channel->IsModerated() ? (privileged ? 10110 : 10109) : (privileged ? 10076 : 10075));
        break;
    }
    case kAccessMode: {
        s.enabled = joined;
        if (!channel) {
            text(10078);
            break;
        }
        const bool readOnly = FindUserTarget(c, in.selectedName).readOnly;
        // Again the label is the mode to switch to: for a read-only user it is 10111, "Presenter
        // &mode...", when moderated and 10077, "Read and write &mode...", otherwise.
        text(channel->IsModerated() ? (readOnly ? 10111 : 10112) : (readOnly ? 10077 : 10078));
        break;
    }
    case kUserInfo:
    case kUserColor: s.enabled = in.userRowSelected; break;
    case kPrivateMessage:
        // Needs another user's name, and is off while a private dialog is open. CanChat is asked
        // last, once the cheaper tests have passed.
        s.enabled = joined && !in.selectedName.empty() && in.selectedName != own && !in.privateDialogOpen &&
                    c.CanChat(in.selectedName.c_str());
        break;
    case kMailTo: {
        // Uses Member rather than FindUserTarget, so an empty selection gives null here and
        // doesn't turn into the client's own nick.
        const pUser* member = Member(c, in.selectedName);
        s.enabled = joined && channel && member && !member->GetEmail().empty();
        break;
    }
    case kPingUser: s.enabled = joined && in.userRowSelected; break;
    case kKick: s.enabled = joined && !in.selectedName.empty() && in.selectedName != own; break;
    case kSendFile: s.enabled = c.IsAllowed(10); break;
    case kReceiveFile:
    // Receive and delete depend on the same permission as sending, and also need a file to act on.
    case kDeleteFile: s.enabled = c.IsAllowed(10) && in.fileRowSelected; break;
    case kTalk: s.enabled = false; break;
    case kAudioSettings:
        s.enabled = false;
        // The label still follows the bar's visibility although the command is disabled.
        text(in.audioBarVisible ? 10146 : 10145);
        break;
    case kFirstFrame:
    // `frameIndex` counts from 0, so First and Previous are off on the first frame and for a
    // negative index.
    case kPrevFrame: s.enabled = in.frameIndex > 0; break;
    case kNextFrame:
    // With 3 frames, index 1 leaves Next and Last on and index 2 turns them off. The count test
    // keeps them off when there are no frames.
    case kLastFrame: s.enabled = in.frameCount > 0 && in.frameIndex < in.frameCount - 1; break;
    case kFrameNumber:
        // The box shows this text as it is, empty included.
        if (in.frameIndex >= 0) {
            char buffer[32];
            // The user sees frames counted from 1: index 0 of 3 gives "1 of 3". Two ints of up to
            // 11 characters, the 4 between them and the closing null make 27, which fits the
            // buffer.
            std::snprintf(buffer, sizeof buffer, "%d of %d", in.frameIndex + 1, in.frameCount);
            s.text = buffer;
        }
        break;
    case kRecord:
    case kPlay:
    // The channel is tested first because the recorder is looked up through it; with no channel
    // these are off.
    case kStopRecord: s.enabled = channel && channel->FindRecorder(); break;
    case kPause:
        s.enabled = channel && channel->FindRecorder();
        // The paused mark is set whether or not there is a recorder, so Pause can be checked and
        // disabled at once.
        check(in.recordingPaused);
        break;
    // Commands without a case, such as kExit and kAbout, and ids not in the table keep the default
    // state.
    default: break;
    }
    return s;
}
