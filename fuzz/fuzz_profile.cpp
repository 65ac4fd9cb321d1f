// Arbitrary bytes as a settings profile: read with small limits, every key
// looked up, the text written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile/iniprofile.h"

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

void Walk(const IniProfile& p, std::string_view section) {
    for (const std::string& key : p.GetKeys(section, 1023)) {
        // A key that GetKeys lists must also be found by a lookup under the same section name.
        Check(p.HasKey(section, key));
        (void)p.GetString(section, key, "", 259);
        (void)p.GetInt(section, key, 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    IniProfile p("fuzz.ini", IniProfile::Limits{1 << 16, 512, 256});
    p.Parse(text);
    for (const char* section : {"Configuration", "Colors", "Fonts", "File Types", "INI Version", "Settings"})
        Walk(p, section);
    // The edits come after Parse, so they land among whatever sections and keys the input left.
    p.WriteString("Configuration", "Server", text.substr(0, 64));
    p.WriteInt("Configuration", "Port", static_cast<int>(size));
    p.DeleteSection("File Types");
    std::string out = p.ToText();
    // Takes the default limits, not the small ones given to p.
    IniProfile again("fuzz.ini");
    again.Parse(out);
    // An empty input stores 0, so the default of -1 tells a lost key from a stored one.
    Check(again.GetInt("Configuration", "Port", -1) == static_cast<int>(size));
    // ToText may write only lines that the parser itself accepts.
    Check(again.GetSkippedLines() == 0);
    return 0;
}
