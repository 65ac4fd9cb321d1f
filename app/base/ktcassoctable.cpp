/*
 * Holds file types in a vector that fixes their order, with a hash index from upper-case
 * "TYPE/SUBTYPE" keys to places in that vector. Lookups by type go through the index, while a
 * lookup by extension walks the vector and takes the first match. Add, RemoveByType and RemoveAll
 * change both containers together, and each stored place must stay equal to the entry's position.
 * Opening a file takes an entry found this way and falls back to the desktop's opener.
 */
#include "app/base/ktcassoctable.h"


#include "foundation/sysutil.h"


namespace {

std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Changes only the ASCII letters a to z, so keys do not depend on the locale and other bytes stay
// as they are.
std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

struct DefaultType {
    const char* type;
    const char* subtype;
    const char* application;
    const char* extensions;
};

// The order matters: SetDefaults adds the rows from top to bottom, and FindByExtension returns the
// first entry that matches.
constexpr DefaultType kDefaults[] = {
    {"Application", "Microsoft Word", "winword", "*.doc;*.rtf"},
    {"Application", "Microsoft Excel", "excel", "*.xls;*.xlw;*.xla"},
    {"Application", "Microsoft Access", "msaccess", "*.mdb"},
    {"Application", "Microsoft PowerPoint", "powerpnt", "*.ppt"},
    {"Application", "Zip Compressed", "winzip32", "*.zip;*.lzh;*.arj;*.arc;*.tar;*.taz;*.tgz;*.gz;*.z"},
    {"Application", "Octet-stream", "", ""},
    {"Audio", "Wav", "sndrec32", "*.wav"},
    {"Audio", "Aiff", "iexplore", "*.aiff;*.aif;*.aifc"},
    {"Audio", "Basic", "iexplore", "*.au;*.snd"},
    {"Audio", "Real Audio", "raplayer", "*.ra;*.ram"},
    {"Image", "Gif", "iexplore", "*.gif"},
    {"Image", "Jpeg", "iexplore", "*.jpe;*.jpg;*.jpeg;*.jfif"},
    {"Image", "Bitmap", "mspaint", "*.bmp"},
    {"Image", "Pcx", "mspaint", "*.pcx"},
    {"Image", "Tiff", "", "*.tif;*.tiff"},
    {"Image", "X-jg", "iexplore", "*.art"},
    {"Image", "Xbitmap", "netscape", "*.xbm"},
    {"Text", "Plain", "notepad", "*.txt;*.text"},
    {"Text", "Html", "iexplore", "*.htm;*.html"},
    {"Video", "Avi", "mplayer", "*.avi"},
    {"Video", "Mpeg", "", "*.mpg;*.mpv;*.vbs;*.mpa;*.mp2"},
};

}  // namespace

KTCFileAssoc::KTCFileAssoc(int icon, const char* type, const char* subtype, const char* application,
                           const char* extensions)
    : KTCFileAssoc(icon, Text(type), Text(subtype), Text(application), Text(extensions)) {}

KTCFileAssoc::KTCFileAssoc(int icon, std::string type, std::string subtype, std::string application,
                           std::string extensions)
    : icon_(icon),
      type_(std::move(type)),
      subtype_(std::move(subtype)),
      application_(std::move(application)),
      extensions_(std::move(extensions)) {}

std::string KTCFileAssoc::GetKeyText() const { return JoinTypeSubtype(type_, subtype_); }

void KTCFileAssoc::AddExtension(const std::string& pattern) {
    if (!extensions_.empty()) extensions_ += ';';
    extensions_ += pattern;
}

// Only the first slash divides: "a/b/c" gives "a" and "b/c".
void SplitTypeSubtype(const std::string& text, std::string& type, std::string& subtype) {
    std::size_t slash = text.find('/');
    if (slash == std::string::npos) {
        type = text;
        subtype.clear();
    } else {
        type = text.substr(0, slash);
        subtype = text.substr(slash + 1);
    }
}

std::string JoinTypeSubtype(const std::string& type, const std::string& subtype) { return type + "/" + subtype; }

void KTCAssocTable::SetDefaults() {
    RemoveAll();
    for (const DefaultType& d : kDefaults)
        Add(std::make_unique<KTCFileAssoc>(GetIconForType(d.type), d.type, d.subtype, d.application, d.extensions));
}

int KTCAssocTable::GetIconForType(const std::string& type) const {
    std::string t = Upper(type);
    if (t == "APPLICATION") return kIconApplication;
    if (t == "AUDIO") return kIconAudio;
    if (t == "IMAGE") return kIconImage;
    if (t == "TEXT") return kIconText;
    if (t == "VIDEO") return kIconVideo;
    return kIconOther;
}

std::string KTCAssocTable::MakeKey(const std::string& keyText) const { return Upper(keyText); }

void KTCAssocTable::Add(std::unique_ptr<KTCFileAssoc> entry) {
    if (!entry) return;
    std::string key = MakeKey(entry->GetKeyText());
    // The size before the append is the place the new entry will take. For a key already present
    // try_emplace changes nothing and yields the existing place.
    auto [it, fresh] = index_.try_emplace(key, entries_.size());
    if (!fresh) {
        // Replacing in place keeps the entry's position and the index valid, but destroys the old
        // object, so pointers to it from earlier lookups dangle.
        entries_[it->second].second = std::move(entry);
        return;
    }
    entries_.emplace_back(std::move(key), std::move(entry));
}

// Matches by key, not by address, so a separate object with the same type and subtype removes the
// table's entry. The key is built before the erase, so the argument may also be the table's own
// entry.
void KTCAssocTable::Remove(const KTCFileAssoc& entry) { RemoveByType(entry.GetType(), entry.GetSubtype()); }

void KTCAssocTable::RemoveByType(const std::string& type, const std::string& subtype) {
    auto it = index_.find(MakeKey(JoinTypeSubtype(type, subtype)));
    if (it == index_.end()) return;
    std::size_t at = it->second;
    index_.erase(it);
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
    // The erase moved later entries down by one. After removing place 2 of five, the places 3 and
    // 4 become 2 and 3.
    for (auto& [key, place] : index_)
        if (place > at) --place;
}

// Expects a key that has already been through MakeKey; mixed-case text would not be found. The
// table keeps ownership of the result.
KTCFileAssoc* KTCAssocTable::Find(const std::string& key) const {
    auto it = index_.find(key);
    return it == index_.end() ? nullptr : entries_[it->second].second.get();
}

KTCFileAssoc* KTCAssocTable::LookupByType(const std::string& type, const std::string& subtype) const {
    return Find(MakeKey(JoinTypeSubtype(type, subtype)));
}

KTCFileAssoc* KTCAssocTable::FindByExtension(const std::string& path) const {
    // The extension belongs to the last path component only.
    std::size_t dot = path.find_last_of('.');
    std::size_t slash = path.find_last_of("/\\");
    // A dot before the last slash belongs to a directory: "a.b/file" has no extension. Either kind
    // of slash counts.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return nullptr;
    std::string ext = path.substr(dot);
    for (const auto& e : entries_)
        if (e.second->GetExtensions().find(ext) != std::string::npos) return e.second.get();
    return nullptr;
}

void KTCAssocTable::Assign(const KTCAssocTable& other) {
    // Without this check RemoveAll would empty the source before it is copied.
    if (&other == this) return;
    RemoveAll();
    // Each copy goes through Add, which builds the key anew and keeps the other table's order.
    for (const auto& e : other.entries_) Add(std::make_unique<KTCFileAssoc>(*e.second));
}

bool OpenFileOfType(const KTCFileAssoc* entry, const std::string& path) {
    // A null entry or an empty program name skips the first attempt, and a failed start falls
    // through to the default opener.
    if (entry && !entry->GetApplication().empty() && ShellOpen(entry->GetApplication(), path)) return true;
    return ShellOpenFile(path);
}
