// The client's records of shared items: the files of the joined channel and
// the advertisement pictures announced at login.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sysobj.h"
#include "protocol/packets/ktiteminfo.h"

class pFileInfo : public sysObj {
    SYS_DECLARE_DYNAMIC(pFileInfo, sysObj)

    pFileInfo() = default;
    pFileInfo(std::string name, uint32_t id, uint32_t size) : name_(std::move(name)), id_(id), size_(size) {}
    ~pFileInfo() override = default;

    uint32_t GetId() const { return id_; }
    void SetId(uint32_t id) { id_ = id; }
    const std::string& GetName() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    uint32_t GetSize() const { return size_; }
    void SetSize(uint32_t size) { size_ = size; }

private:
    std::string name_;
    uint32_t id_ = 0;
    uint32_t size_ = 0;
};

// A file shared in the joined channel; the name is shown as it came.
class pFile : public pFileInfo {
    SYS_DECLARE_DYNAMIC(pFile, pFileInfo)

    explicit pFile(const KTFileInfo& record);

    const std::string& GetType() const { return type_; }
    const std::string& GetSubType() const { return subType_; }
    const std::string& GetAuthor() const { return author_; }
    uint32_t GetDate() const { return date_; }

private:
    std::string type_;
    std::string subType_;
    std::string author_;
    uint32_t date_ = 0;
};

// An advertisement picture; named by its id in hexadecimal until the
// application gives it a local path.
class pAdv : public pFileInfo {
    SYS_DECLARE_DYNAMIC(pAdv, pFileInfo)

    explicit pAdv(const KTAdvInfo& record);

    int GetAdvType() const { return advType_; }
    const std::string& GetUrl() const { return url_; }
    uint32_t GetDelay() const { return delay_; }

private:
    int advType_ = 0;
    std::string url_;
    uint32_t delay_ = 0;
};

class pFileList : public sysObj {
    SYS_DECLARE_DYNAMIC(pFileList, sysObj)

    pFileList() = default;
    ~pFileList() override = default;
    pFileList(const pFileList&) = delete;
    pFileList& operator=(const pFileList&) = delete;

    pFileInfo* Add(std::unique_ptr<pFileInfo> record);
    // Null outside the range.
    pFileInfo* GetAt(int index) const;
    int GetCount() const { return static_cast<int>(records_.size()); }
    // Index of the first record with that id; -1 when none.
    int FindById(uint32_t id) const;
    bool ContainsId(uint32_t id) const { return FindById(id) >= 0; }
    void RemoveAt(int index);
    void Clear() { records_.clear(); }

private:
    std::vector<std::unique_ptr<pFileInfo>> records_;
};

// The part of an offered file name that may name a file here: its last
// component, without control characters, a leading dot or dash, or a name
// the platform reserves. Never empty.
std::string ReduceOfferedFileName(const std::string& name);
