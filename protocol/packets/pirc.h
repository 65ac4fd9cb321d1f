// IRC command-line forms of packets: the lines a packet writes itself as,
// the readers of single lines, and the converters that turn one received
// IRC line into packets. Lines are plain text ending in a line feed.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/pattrset.h"
#include "protocol/packets/ppacket.h"

// The most characters an IRC line may hold before its line feed; longer
// lines are refused by every reader and converter.
constexpr size_t kMaxIrcLine = 510;

// The commands the converter knows, in table order; the table ends at
// "__LAST__".
enum IrcCommand : int {
    IRC_PASS,
    IRC_NICK,
    IRC_USER,
    IRC_SERVER,
    IRC_QUIT,
    IRC_JOIN,
    IRC_PART,
    IRC_KICK,
    IRC_MODE,
    IRC_NAMES,
    IRC_LIST,
    IRC_PING,
    IRC_PRIVMSG,
    IRC_NOTICE,
    IRC_LAST,
};
extern const char* const kIrcCommands[IRC_LAST + 1];

// The table index of a command word (ignoring case), or IRC_LAST.
int FindIrcCommand(std::string_view word);

// ClassifyCtcp's results: the index of the request in the CTCP table, or
// CTCP_UNKNOWN for a request that is not in it.
enum CtcpRequest : int {
    CTCP_CLIENTINFO,
    CTCP_FINGER,
    CTCP_PING,
    CTCP_PONG,
    CTCP_USERINFO,
    CTCP_VERSION,
    CTCP_ACTION,
    CTCP_UNKNOWN,
};
extern const char* const kCtcpRequests[CTCP_UNKNOWN];

using IrcPacketList = std::vector<std::unique_ptr<pPacket>>;

// One received line into packets: SERVER, USER/NICK, JOIN (any number),
// QUIT, PART, KICK and MODE (any number of CHOP/UNCHOP). Every other line,
// and every line a reader refuses, gives an empty list.
IrcPacketList IrcToPackets(std::string_view line);
// ":source JOIN #a,#b #key": one JOIN per channel, with the n-th key.
IrcPacketList IrcJoinToPackets(std::string_view line);
// ":source MODE #channel +o-o nick nick": one CHOP or UNCHOP per nick.
IrcPacketList IrcModeToPackets(std::string_view line);

// Classifies a CTCP request carried by a PRIVMSG: its CtcpRequest value
// (for CTCP_ACTION `request` receives the action's text), CTCP_PONG for a
// NOTICE, -1 for anything else. The outputs are emptied first.
int ClassifyCtcp(std::string_view line, std::string& source, std::string& target, std::string& request);

// The user record's IRC form: a NICK line and a USER line, appended to
// `out`; returns the characters appended.
size_t WriteUserAttrsIrc(const pUserAttrs& user, std::string& out);
