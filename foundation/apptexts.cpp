/*
 * Holds the program's fixed texts in one constant table and finds them by id with a binary search.
 * The search relies on ascending ids, so the order, the permitted id ranges and the presence of
 * each text are checked while compiling, and a bad row stops the build. The lookups that return a
 * std::string go through FindAppString and turn its null into an empty string. Formatting then
 * copies the text once from left to right, putting words in place of numbered placeholders.
 * Nothing here changes at run time, so no locking is needed.
 */
#include "foundation/apptexts.h"

#include <algorithm>
#include <iterator>

namespace {

// `text` points to a string literal, so it stays valid for the whole run and can be handed out
// without a copy.
struct AppText {
    int id;
    const char* text;
};

// The string table. Keep it sorted by id, one row per id (checked when
// compiling). Texts are quoted exactly; "\n" is a line break.
constexpr AppText kAppTexts[] = {
    // 10000-10148: the application.
    {10001, "Unable to open file %s."},
    {10006, "Windows sockets initialization failed."},
    {10014, "User %1 clear the whiteboard.\nAre you sure you want to clear the whiteboard?"},
    {10016, "User %1 clear the chat.\nAre you sure you want to clear the chat?"},
    {10017, "%1 send  whiteboard.\nSize of the image : %2 KB.\nAre you sure you want to receive the whiteboard?"},
    {10021, "User is found !"},
    {10023, "Are you sure you want to remove channel ?"},
    {10027, "Size must be a number."},
    {10030, "User %1 kicked off user %2."},
    {10031, "Version 2.%d. (Build %d)."},
    {10034, "Programs |*.exe;*.com;*.bat;*.pif;*.lnk|All Files (*.*)|*.*||"},
    {10036, "Video driver not found !"},
    {10046, "http://kestrova.invalid/"},
    {10049, "Choose URL browser."},
    {10050, "Choose application."},
    {10052, "Private message from user %1"},
    {10053, "Private message to user %1"},
    {10059, "Are you sure you want to remove the file type ?"},
    {10075, "Grant &privileges..."},
    {10076, "Take away &privileges..."},
    {10077, "Read and write &mode..."},
    {10078, "Read only &mode..."},
    {10084, "Kestrova Java client"},
    {10085, "Kestrova Windows client"},
    {10086, "Kestrova XWindow client"},
    {10087, "IRC client"},
    {10088, "Would you like to save the whiteboard?"},
    {10089, "&Start"},
    {10090, "&Stop"},
    {10093, "Following URLs have been associated with channel.\n%1\n\nWould you like to view  them?"},
    {10118,
     "Invalid protocol.\nUsing folowing format :\n\n\tkest://[username[:password]@]server:port[/"
     "join=ChannelName[,password=ChannelPassword]]"},
    {10148, "Location :"},

    // 15000-15046: images, connection and transfer errors.
    {15000, "Cannot identifity file as supported file image."},
    {15002, "Unable to load the image."},
    {15003, "Unable to save the image."},
    {15004, "All Pictures"},
    {15005, "Windows Bitmap"},
    {15006, "JPEG File Interchange Format"},
    {15007, "Portable Network Graphics"},
    {15008, "GIF"},
    {15009, "Windows metafile"},
    {15010, "Microsoft PowerPoint Presentation"},
    {15011, "Are you sure you want to send the whiteboard?"},
    {15012, "Would you like to save Current frame only\nor All frames ?"},
    {15015, "Would you like to Overwrite  Whiteboard,\nAppend image into Whiteboard or \nInsert image into Whiteboard?"},
    {15016, "Would you like to Overwrite  Whiteboard or\nAppend image into Whiteboard?"},
    {15020, "Fit to the whiteboard's size"},
    {15021, "Would you like to send Selected area only\nor all Whiteboard ?"},
    {15024, "Import from file"},
    {15025, "Export to file"},
    {15026, "Connecting."},
    {15027, "Joining."},
    {15028, " Please wait..."},
    {15029, "Type your password to connect to server."},
    {15030, "This channel has password."},
    {15031, "Access password :"},
    {15032, "Admin password :"},
    {15033, "Round trip time to server is %ld ms. "},
    {15034, "Round trip time to %s's client is %ld ms. "},
    {15035, "Failed to create a socket."},
    {15036, "Failed to connect to server."},
    {15037, "Sending failed."},
    {15038, "Receiving failed."},
    {15039, "Server has reset the connection."},
    {15040, "Server is not responding. Connection timeout."},
    {15041, "Unknown packet has been received."},
    {15042, "Wrong packet has been received."},
    {15043, "Msg from"},
    {15044, "Msg to"},
    {15045, "The channel %1 not found!"},

    // 61712, 61714: integer fields of dialogs.
    {61712, "Please enter an integer."},
    {61714, "Please enter an integer between %1 and %2."},
};

constexpr bool IsStrictlySorted() {
    // Starts at 1 because each row is compared with the one before it. The >= also rejects two
    // rows with the same id, of which the search could find only the first.
    for (std::size_t i = 1; i < std::size(kAppTexts); ++i)
        if (kAppTexts[i - 1].id >= kAppTexts[i].id) return false;
    return true;
}
static_assert(IsStrictlySorted(), "kAppTexts must be sorted by id, one row per id");

// Both ends of each range count: 10148 passes and 10149 does not. A text with an id outside these
// ranges needs a change here as well as its row.
constexpr bool IsKnownRange(int id) {
    return (id >= 10000 && id <= 10148) || (id >= 15000 && id <= 15046) || id == 61712 || id == 61714;
}
constexpr bool AllInRange() {
    for (const AppText& t : kAppTexts)
        if (!IsKnownRange(t.id) || t.text == nullptr) return false;
    return true;
}
static_assert(AllInRange(), "a text id outside 10000-10148, 15000-15046, 61712, 61714");

}  // namespace

const char* FindAppString(int id) {
    const AppText* end = std::end(kAppTexts);
    // lower_bound stops at the first row whose id is not below the wanted one, which need not be a
    // match: 10002 stops at 10006, and the comparison of ids then gives null. An id above 61714
    // gives `end`, which must be ruled out before it is read.
    const AppText* it =
        std::lower_bound(std::begin(kAppTexts), end, id, [](const AppText& t, int key) { return t.id < key; });
    return (it != end && it->id == id) ? it->text : nullptr;
}

std::string LoadAppString(int id) {
    const char* text = FindAppString(id);
    // The null test is needed because a std::string must not be built from a null pointer.
    return text ? std::string(text) : std::string();
}

// With the words "A" and "B", "User %1 kicked off user %2." becomes "User A kicked off user B.";
// with "A" alone, "%2" stays in the text. Only one digit is read, so "%12" is the first word
// followed by "2". Printf marks such as "%s" and "%ld" pass through unchanged, ready for a later
// printf-style call.
std::string FormatAppText(std::string_view text, std::initializer_list<std::string_view> words) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The length test comes before the next character is read, so a "%" at the very end is
        // copied as it is.
        if (c == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
            // "%1" maps to index 0 and "%9" to index 8.
            std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < words.size()) {
                out.append(*(words.begin() + n));
                // Steps over the digit; the loop's own step then moves on from the "%". Without it
                // the digit would appear after the word.
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

std::string FormatAppString(int id, std::initializer_list<std::string_view> words) {
    // Tested before the call because FormatAppText takes a string_view, which can't be made from a
    // null pointer. An unknown id gives an empty result whatever the words are.
    const char* text = FindAppString(id);
    return text ? FormatAppText(text, words) : std::string();
}

int AppStringCount() { return static_cast<int>(std::size(kAppTexts)); }

int AppStringIdAt(int index) {
    // 0 marks an index outside the table. It can't be mistaken for a row, since AllInRange rejects
    // an id of 0.
    return (index >= 0 && index < AppStringCount()) ? kAppTexts[index].id : 0;
}
