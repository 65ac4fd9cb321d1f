/*
 * Turns received item records into list entries, keeps them in the order added, and reduces
 * offered file names to ones usable locally. The list owns its entries, so pointers from Add and
 * GetAt are borrowed and end with RemoveAt or Clear. Ids are not checked for duplicates; a lookup
 * takes the first match.
 */
#include "protocol/client/pfilelist.h"

#include <strings.h>

#include <cstdio>

pFile::pFile(const KTFileInfo& record)
    : pFileInfo(record.GetName(), record.GetId(), record.GetItemSize()),
      type_(record.GetType()),
      subType_(record.GetSubType()),
      author_(record.GetAuthor()),
      date_(record.GetDate()) {}

namespace {
std::string HexName(uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "%lx", static_cast<unsigned long>(id));
    return text;
}
}  // namespace

pAdv::pAdv(const KTAdvInfo& record)
    : pFileInfo(HexName(record.GetId()), record.GetId(), record.GetItemSize()),
      advType_(record.GetAdvType()),
      url_(record.GetURL()),
      delay_(record.GetDelay()) {}

pFileInfo* pFileList::Add(std::unique_ptr<pFileInfo> record) {
    if (!record) return nullptr;
    records_.push_back(std::move(record));
    return records_.back().get();
}

pFileInfo* pFileList::GetAt(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return records_[static_cast<size_t>(index)].get();
}

int pFileList::FindById(uint32_t id) const {
    for (size_t i = 0; i < records_.size(); ++i)
        if (records_[i]->GetId() == id) return static_cast<int>(i);
    return -1;
}

void pFileList::RemoveAt(int index) {
    if (index < 0 || index >= GetCount()) return;
    // Later entries move down one index, so an index kept from FindById may now name another
    // entry; pointers to the remaining entries stay valid.
    records_.erase(records_.begin() + index);
}

std::string ReduceOfferedFileName(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    std::string out;
    for (char c : name.substr(slash == std::string::npos ? 0 : slash + 1))
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && c != ':') out += c;
    // Trimmed after the filter, since a dropped character may have stood before a leading dot:
    // "../a/.-x. " goes through ".-x. " to "x".
    const size_t start = out.find_first_not_of(".- ");
    out = start == std::string::npos ? std::string() : out.substr(start);
    while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
    // Device names stay reserved whatever the extension.
    static const char* const kReserved[] = {"CON", "PRN", "AUX", "NUL"};
    // Cut at the first dot, so "con.tar.gz" gives "con" and becomes "_con.tar.gz".
    const std::string stem = out.substr(0, out.find('.'));
    bool reserved = false;
    for (const char* r : kReserved) reserved = reserved || strcasecmp(stem.c_str(), r) == 0;
    if (stem.size() == 4 && (strncasecmp(stem.c_str(), "COM", 3) == 0 || strncasecmp(stem.c_str(), "LPT", 3) == 0) &&
        stem[3] >= '1' && stem[3] <= '9')
        reserved = true;
    if (reserved) out = "_" + out;
    // A name such as "docs/" has nothing left by now.
    return out.empty() ? std::string("file") : out;
}
