/*
 * Each event turns its arguments into strings and passes them with its own name to Record, which
 * appends a Call and then runs the hook. Users, files and channels are reduced to their names at
 * that moment, so a later rename or deletion doesn't alter the record. The Ask operations record
 * first and read their answer fields afterwards, which lets a hook choose the reply to the very
 * question it is told about. The query methods scan the list and leave it unchanged; it grows
 * until the test clears it.
 */
#include "tests/support/client/recordingsink.h"

#include "protocol/client/pchannel.h"
#include "protocol/client/pfilelist.h"
#include "protocol/client/puser.h"

#include <algorithm>

namespace {
// Records show as the name they are known by.
std::string Rec(const pUser* user) { return user ? user->GetNick() : "null"; }
// A null pointer shows as "null", the same text that a file with that name would give.
std::string Rec(const pFile* file) { return file ? file->GetName() : "null"; }
std::string Rec(const pChannel* channel) { return channel ? channel->GetName() : "null"; }
// Tells only whether there was a primitive; its kind and contents are not recorded.
std::string Rec(const gPrim* prim) { return prim ? "prim" : "null"; }
// Building a std::string from a null pointer is undefined, so null gets a text of its own, with
// brackets unlike the "null" of the records.
std::string Text(const char* text) { return text ? text : "(null)"; }
}  // namespace

// Joins the arguments with commas and no spaces: OnRemoteWipe with "ann" and "3" gives
// "OnRemoteWipe(ann,3)". Without arguments there are no brackets, while a single empty argument
// gives "ShowMessage()". Commas inside an argument are not escaped, so compare args directly where
// that matters.
std::string RecordingSink::Call::ToString() const {
    if (args.empty()) return name;
    std::string s = name + "(";
    for (size_t i = 0; i < args.size(); ++i) s += (i ? "," : "") + args[i];
    return s + ")";
}

std::vector<std::string> RecordingSink::Names() const {
    std::vector<std::string> names;
    for (const Call& c : calls) names.push_back(c.name);
    return names;
}

// Leaves out just these two names and keeps the order of the rest; the calls themselves stay in
// the list and still count in Count.
std::vector<std::string> RecordingSink::NamesWithoutBlocking() const {
    std::vector<std::string> names;
    for (const Call& c : calls)
        if (c.name != "OnBlockingBegin" && c.name != "OnBlockingEnd") names.push_back(c.name);
    return names;
}

// Compares whole names with case, so a misspelt name gives 0 rather than an error.
int RecordingSink::Count(const std::string& name) const {
    return static_cast<int>(std::count_if(calls.begin(), calls.end(), [&](const Call& c) { return c.name == name; }));
}

// Every override comes through here, so the list order is the order in which the calls began. The
// name must match the method's, since tests look calls up by it.
void RecordingSink::Record(const char* name, std::vector<std::string> args) {
    calls.push_back({name, std::move(args)});
    // Runs after the append, so the hook finds its own call already in the list. Events raised
    // from inside the hook are recorded behind it, before this one returns.
    if (onCall) onCall(calls.back());
}

void RecordingSink::OnBusyBegin() { Record("OnBusyBegin"); }
void RecordingSink::OnBusyEnd() { Record("OnBusyEnd"); }

int RecordingSink::AskServerPassword(std::string& password) {
    Record("AskServerPassword");
    // The password is written only for a nonzero answer; with 0 the caller's string stays as it
    // was. The string passed in is not recorded.
    if (answer) password = passwordAnswer;
    return answer;
}

int RecordingSink::AskChannelPassword(std::string& password) {
    Record("AskChannelPassword");
    // Shares passwordAnswer with the server question, so a test that needs two different passwords
    // must change the field between them, for example in the hook.
    if (answer) password = passwordAnswer;
    return answer;
}

void RecordingSink::ShowJoinDialog() { Record("ShowJoinDialog"); }
void RecordingSink::OnChannelListChanged() { Record("OnChannelListChanged"); }
void RecordingSink::OnChannelAdded(pChannel* channel) { Record("OnChannelAdded", {Rec(channel)}); }
void RecordingSink::OnChannelRemoved(pChannel* channel) { Record("OnChannelRemoved", {Rec(channel)}); }
// The number is kept as given, so a value such as 2 shows as "2" and isn't folded into a yes or
// no.
void RecordingSink::OnOwnReadOnlyChanged(int readOnly) { Record("OnOwnReadOnlyChanged", {std::to_string(readOnly)}); }
void RecordingSink::OnUsersChanged() { Record("OnUsersChanged"); }
void RecordingSink::OnUserJoined(pUser* user) { Record("OnUserJoined", {Rec(user)}); }
void RecordingSink::OnUserLeft(pUser* user) { Record("OnUserLeft", {Rec(user)}); }
void RecordingSink::OnUserChanged(pUser* user) { Record("OnUserChanged", {Rec(user)}); }
// The old nick is the text passed in, while the second argument is the nick the user record holds
// during the call.
void RecordingSink::OnUserInfo(const char* oldNick, pUser* user) { Record("OnUserInfo", {Text(oldNick), Rec(user)}); }
void RecordingSink::OnUserKicked(const std::string& by, const std::string& whom) { Record("OnUserKicked", {by, whom}); }
void RecordingSink::OnServerPingReply(long milliseconds) { Record("OnServerPingReply", {std::to_string(milliseconds)}); }

void RecordingSink::OnUserPingReply(long milliseconds, pUser* user) {
    Record("OnUserPingReply", {std::to_string(milliseconds), Rec(user)});
}

void RecordingSink::OnRemotePrimitive(pUser* sender, gPrim* prim, int frame) {
    Record("OnRemotePrimitive", {Rec(sender), Rec(prim), std::to_string(frame)});
}

void RecordingSink::OnRemotePointer(pUser* sender, int x, int y) {
    Record("OnRemotePointer", {Rec(sender), std::to_string(x), std::to_string(y)});
}

void RecordingSink::OnChatText(pUser* sender, const std::string& text) { Record("OnChatText", {Rec(sender), text}); }
void RecordingSink::OnRemoteUrl(pUser* sender, const std::string& address) { Record("OnRemoteUrl", {Rec(sender), address}); }
void RecordingSink::OnPrivateText(pUser* sender, const std::string& text) { Record("OnPrivateText", {Rec(sender), text}); }
void RecordingSink::OnClearChat(pUser* sender) { Record("OnClearChat", {Rec(sender)}); }
void RecordingSink::OnBoardReset() { Record("OnBoardReset"); }
void RecordingSink::OnRemoteWipe(pUser* sender, int frame) { Record("OnRemoteWipe", {Rec(sender), std::to_string(frame)}); }

// The same answer field serves all the Ask operations, so setting it to accept an image also
// accepts passwords and files.
int RecordingSink::AskAcceptImage(pUser* sender, long size) {
    Record("AskAcceptImage", {Rec(sender), std::to_string(size)});
    return answer;
}

// The path is recorded as text only; the file it names is not opened or checked.
void RecordingSink::OnImageReceived(pUser* sender, const char* path, int x, int y, int frame) {
    Record("OnImageReceived", {Rec(sender), Text(path), std::to_string(x), std::to_string(y), std::to_string(frame)});
}

void RecordingSink::OnFilesChanged() { Record("OnFilesChanged"); }
void RecordingSink::OnFileAdded(pFile* file) { Record("OnFileAdded", {Rec(file)}); }
void RecordingSink::OnFileRemoved(pFile* file) { Record("OnFileRemoved", {Rec(file)}); }

int RecordingSink::AskSaveFile(pUser* author, long size, std::string& path, int& execute) {
    // Records path and execute as the caller proposed them, before the answers below overwrite
    // them.
    Record("AskSaveFile", {Rec(author), std::to_string(size), path, std::to_string(execute)});
    if (answer) {
        // An empty savePathAnswer means keep the proposed path. With answer 1, executeAnswer 1 and
        // a proposed "a.txt", the path stays "a.txt" and execute becomes 1; with answer 0 neither
        // changes.
        if (!savePathAnswer.empty()) path = savePathAnswer;
        execute = executeAnswer;
    }
    return answer;
}

void RecordingSink::OnFileReceived(pUser* sender, const std::string& path, long transferId, int execute) {
    Record("OnFileReceived", {Rec(sender), path, std::to_string(transferId), std::to_string(execute)});
}

void RecordingSink::OnAdvertListChanged() { Record("OnAdvertListChanged"); }
void RecordingSink::Spare1() { Record("Spare1"); }
void RecordingSink::Spare2() { Record("Spare2"); }

void RecordingSink::OnAdvertReceived(const std::string& path, long advertId) {
    Record("OnAdvertReceived", {path, std::to_string(advertId)});
}

void RecordingSink::OnTransferStart(pFile* file) { Record("OnTransferStart", {Rec(file)}); }
void RecordingSink::OnProgressStart() { Record("OnProgressStart"); }

// Recorded apart from OnProgress, which has no file, so a test can tell the two kinds of progress
// by name.
void RecordingSink::OnTransferProgress(pFile* file, int percent) {
    Record("OnTransferProgress", {Rec(file), std::to_string(percent)});
}

void RecordingSink::OnProgress(int percent) { Record("OnProgress", {std::to_string(percent)}); }
void RecordingSink::OnTransferDone(pFile* file) { Record("OnTransferDone", {Rec(file)}); }
void RecordingSink::OnProgressDone() { Record("OnProgressDone"); }
void RecordingSink::OnUserFound(pUser* user) { Record("OnUserFound", {Rec(user)}); }
void RecordingSink::OnChannelEntered() { Record("OnChannelEntered"); }
void RecordingSink::OnChannelEnteredExtra() { Record("OnChannelEnteredExtra"); }
void RecordingSink::OnChannelLeftExtra() { Record("OnChannelLeftExtra"); }
// A null text is recorded as "(null)" and an empty one as an empty argument, so the two stay
// distinct.
void RecordingSink::ShowMessage(const char* text) { Record("ShowMessage", {Text(text)}); }
void RecordingSink::ReportError(int code) { Record("ReportError", {std::to_string(code)}); }
void RecordingSink::ReportChannelNotFound(const char* name) { Record("ReportChannelNotFound", {Text(name)}); }
void RecordingSink::OnBlockingBegin() { Record("OnBlockingBegin"); }
void RecordingSink::OnBlockingEnd() { Record("OnBlockingEnd"); }
