// The main window's commands: their ids, menu texts and prompts, and the
// one place that decides, from the client and what the frame sees of its
// panes, whether each is enabled or checked and what it reads. Keeping the
// rules here lets the menus, the tool bars and the tests ask the same
// function, so no state can go stale in one of them.
#pragma once

#include <string>
#include <vector>

class pClient;
class pUser;

namespace kt_cmd {
enum : int {
    kPalette = 32771,
    kCaptureDesktop = 32772,
    kCaptureWindow = 32773,
    kConnect = 32774,
    kDisconnect = 32775,
    kJoin = 32776,
    kClearBoard = 32777,
    kCaptureRect = 32778,
    kSendBoard = 32779,
    kLeave = 32780,
    kCreate = 32781,
    kWatch = 32782,
    kFont = 32783,
    kKick = 32784,
    kDeleteChannel = 32785,
    kSendFile = 32786,
    kDeleteFile = 32787,
    kCaptureVideo = 32788,
    kSaveChat = 32794,
    kReceiveFile = 32795,
    kUserInfo = 32796,
    kPrivateMessage = 32797,
    kCustomColors = 32798,
    kFileTypes = 32799,
    kClearChat = 32801,
    kPing = 32802,
    kHidePointer = 32803,
    kChatLog = 32804,
    kUserColor = 32805,
    kMailTo = 32806,
    kPingUser = 32807,
    kPersonalInfo = 32808,
    kPrivileges = 32809,
    kAccessMode = 32810,
    kFontName = 32811,
    kFontSize = 32812,
    kBold = 32813,
    kItalic = 32814,
    kClearWatch = 32815,
    kToggles = 32816,
    kAdvertisement = 32817,
    kNextFrame = 32821,
    kPrevFrame = 32822,
    kFirstFrame = 32823,
    kLastFrame = 32824,
    kFrameNumber = 32825,
    kAddFrame = 32828,
    kDeleteFrame = 32829,
    kTalk = 32830,
    kAudioSettings = 32831,
    kPlay = 32837,
    kRecord = 32838,
    kStopRecord = 32839,
    kPause = 32840,
    kWhiteboard = 32841,
    kCollaboration = 32842,
    kBack = 45005,
    kForward = 45006,
    kRefresh = 45007,
    kStop = 45008,
    kPrint = 45009,
    kImport = 57601,
    kExport = 57604,
    kCopy = 57634,
    kCut = 57635,
    kPaste = 57637,
    kUndo = 57643,
    kAbout = 57664,
    kExit = 57665,
    kHelpIndex = 57666,
    kHelp = 57670,
    kNextPane = 57680,
    kPrevPane = 57681,
    kStatusBar = 59393,
    kToolBar = 59396,
};
}  // namespace kt_cmd

// One command as the menus and bars show it. `text` holds the menu text
// (empty for commands without a menu item), `prompt` the status-bar
// prompt and, after a line feed, the tool tip.
struct KTCCommandInfo {
    int id;
    const char* text;
    const char* prompt;
};

// Every command of the main window, in menu order within each menu.
const std::vector<KTCCommandInfo>& MainFrameCommands();
// The row of `id`, or null.
const KTCCommandInfo* FindMainFrameCommand(int id);
// The prompt's two halves: before and after the first line feed.
std::string CommandPrompt(int id);
std::string CommandTip(int id);
// The state texts the update rules switch between (10054-10148).
std::string MainFrameString(int id);

// What the rules need beyond the client: what the frame sees of the
// document and its panes right now.
struct KTCCommandInputs {
    bool canDraw = false;
    bool canSendPicture = false;
    bool boardSelection = false;
    bool canPasteBoard = false;
    bool clipboardText = false;
    bool inputSelection = false;
    bool canUndoInput = false;
    bool whiteboardShown = true;
    bool htmlExists = false;
    bool htmlEnabled = false;
    bool htmlBusy = false;
    bool advertShown = true;
    bool paletteVisible = false;
    bool toolBarVisible = true;
    bool statusBarVisible = true;
    bool pointerShown = false;
    bool chatEmpty = true;
    bool logging = false;
    bool userRowSelected = false;
    std::string selectedName;
    bool privateDialogOpen = false;
    bool fileRowSelected = false;
    int frameIndex = -1;
    int frameCount = 0;
    bool bold = false;
    bool italic = false;
    bool recordingPaused = false;
    bool audioBarVisible = false;
};

struct KTCCommandState {
    bool enabled = true;
    bool checkable = false;
    bool checked = false;
    // Empty: the command's own text stays.
    std::string text;
};

// Whom the Privileges and Access mode commands act on: the selected name,
// or the own user when none is selected; the flags are the member's, or the
// own ones when no member has that name.
struct KTCUserTarget {
    std::string name;
    const pUser* member = nullptr;
    bool privileged = false;
    bool readOnly = false;
};
KTCUserTarget FindUserTarget(const pClient& client, const std::string& selected);

// The update rule of `id`.
KTCCommandState ComputeCommandState(int id, const pClient& client, const KTCCommandInputs& in);
