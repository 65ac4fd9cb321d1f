// The table of file types: for each type/subtype pair the icon shown in the
// file list, the program that opens such files and their file-name
// patterns. Keys ignore letter case; entries keep the case they were given.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/sysobj.h"

class KTCFileAssoc : public sysObj {
    SYS_DECLARE_DYNAMIC(KTCFileAssoc, sysObj)

    // Null texts give empty strings.
    KTCFileAssoc(int icon, const char* type, const char* subtype, const char* application = nullptr,
                 const char* extensions = nullptr);
    KTCFileAssoc(int icon, std::string type, std::string subtype, std::string application = {},
                 std::string extensions = {});
    KTCFileAssoc(const KTCFileAssoc&) = default;
    KTCFileAssoc& operator=(const KTCFileAssoc&) = default;

    std::string GetKeyText() const;
    int GetIcon() const { return icon_; }
    const std::string& GetType() const { return type_; }
    const std::string& GetSubtype() const { return subtype_; }
    const std::string& GetApplication() const { return application_; }
    void SetApplication(const std::string& application) { application_ = application; }
    const std::string& GetExtensions() const { return extensions_; }
    // Appends ";" and the pattern (only the pattern to an empty list).
    void AddExtension(const std::string& pattern);

private:
    int icon_;
    std::string type_;
    std::string subtype_;
    std::string application_;
    std::string extensions_;
};

// At the first "/"; without one all of it is the type.
void SplitTypeSubtype(const std::string& text, std::string& type, std::string& subtype);
std::string JoinTypeSubtype(const std::string& type, const std::string& subtype);

class KTCAssocTable : public sysObj {
    SYS_DECLARE_DYNAMIC(KTCAssocTable, sysObj)

    static constexpr int kIconApplication = 519;
    static constexpr int kIconAudio = 520;
    static constexpr int kIconImage = 521;
    static constexpr int kIconText = 522;
    static constexpr int kIconVideo = 523;
    static constexpr int kIconOther = 524;

    KTCAssocTable() = default;
    ~KTCAssocTable() override = default;
    KTCAssocTable(const KTCAssocTable&) = delete;
    KTCAssocTable& operator=(const KTCAssocTable&) = delete;

    // Empties the table and adds the built-in types.
    virtual void SetDefaults();
    virtual int GetIconForType(const std::string& type) const;
    // The key text in upper case.
    virtual std::string MakeKey(const std::string& keyText) const;

    // The table owns the entry; one under the same key is replaced.
    void Add(std::unique_ptr<KTCFileAssoc> entry);
    void Remove(const KTCFileAssoc& entry);
    void RemoveByType(const std::string& type, const std::string& subtype);
    void RemoveAll() {
        entries_.clear();
        index_.clear();
    }
    KTCFileAssoc* LookupByType(const std::string& type, const std::string& subtype) const;
    // The first entry whose pattern text holds the path's extension (with
    // its dot, letter case kept); null when the path has none.
    KTCFileAssoc* FindByExtension(const std::string& path) const;
    // Copies of every entry of `other`, this table's own dropped.
    void Assign(const KTCAssocTable& other);

    // Iteration in the table's fixed order.
    int GetCount() const { return static_cast<int>(entries_.size()); }
    KTCFileAssoc* GetAt(int index) const {
        return index >= 0 && index < GetCount() ? entries_[static_cast<std::size_t>(index)].second.get() : nullptr;
    }

private:
    KTCFileAssoc* Find(const std::string& key) const;

    // Kept in the order entries came; the index finds a key's place.
    std::vector<std::pair<std::string, std::unique_ptr<KTCFileAssoc>>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// Opens a received file with its type's program, or with the desktop's
// default opener when the type names none or its program cannot start. The
// name goes to the program as one argument, never through a shell.
bool OpenFileOfType(const KTCFileAssoc* entry, const std::string& path);
