// The filters: one small object per picture format that makes the format's
// codec, tests a file's content and tests the clipboard; and the one
// process-wide table that holds them by format name.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sysobj.h"
#include "gr/image/graster.h"

class gRasterFilter : public sysObj {
    SYS_DECLARE_DYNAMIC(gRasterFilter, sysObj)

    // A new codec of the filter's format, owned by the caller; null when
    // the codec is not available.
    virtual std::unique_ptr<gRaster> CreateRaster() = 0;
    virtual bool IsFormatFile(const std::string& path) = 0;
    virtual bool IsClipboardFormatAvailable() = 0;
};

#define KT_DECLARE_FILTER(cls)                                    \
    class cls : public gRasterFilter {                            \
        SYS_DECLARE_DYNAMIC(cls, gRasterFilter)                   \
        static std::string GetName();                             \
        std::unique_ptr<gRaster> CreateRaster() override;         \
        bool IsFormatFile(const std::string& path) override;      \
        bool IsClipboardFormatAvailable() override;               \
    };

KT_DECLARE_FILTER(gDIBFilter)
KT_DECLARE_FILTER(gWMFFilter)
KT_DECLARE_FILTER(gJPEGFilter)
KT_DECLARE_FILTER(gGIFFilter)
KT_DECLARE_FILTER(gTARGAFilter)
KT_DECLARE_FILTER(gPNGFilter)
KT_DECLARE_FILTER(gPPTFilter)

#undef KT_DECLARE_FILTER

// Format name to filter, walked in a fixed order: 17 buckets chosen by a
// hash of the name's signed bytes, each chain from its head; a new name
// goes to the head of its chain and a re-registered one keeps its place.
class gFilterTable : public sysObj {
    SYS_DECLARE_DYNAMIC(gFilterTable, sysObj)

    static constexpr uint32_t kBuckets = 17;
    static uint32_t BucketOf(const std::string& name);

    gFilterTable() = default;
    ~gFilterTable() override = default;
    gFilterTable(const gFilterTable&) = delete;
    gFilterTable& operator=(const gFilterTable&) = delete;

    // Deletes a filter already registered under the name.
    void Register(const std::string& name, std::unique_ptr<gRasterFilter> filter);
    bool Unregister(const std::string& name);
    gRasterFilter* Find(const std::string& name) const;
    // Calls fn(name, filter) in walk order until it returns true; returns
    // the filter it stopped at, or null.
    template <class Fn>
    gRasterFilter* Walk(Fn fn) const {
        for (const auto& chain : buckets_)
            for (const auto& entry : chain)
                if (fn(entry.name, *entry.filter)) return entry.filter.get();
        return nullptr;
    }

private:
    struct Entry {
        std::string name;
        std::unique_ptr<gRasterFilter> filter;
    };
    std::vector<Entry> buckets_[kBuckets];  // each chain from its head (index 0)
};

// The one table.
gFilterTable& GetFilterTable();

void RegisterFilter(const std::string& name, std::unique_ptr<gRasterFilter> filter);
// Every codec of this library, each under its own name.
void RegisterStandardFilters();
bool UnregisterFilter(const std::string& name);
bool HasFilter(const std::string& name);
void GetFilterNames(std::vector<std::string>& names);
bool CanReadFile(const std::string& path);
std::unique_ptr<gRaster> CreateRasterForFile(const std::string& path);
// The same among the formats this library decodes itself: a presentation,
// which is handed to an outside program, is never chosen, so a picture that
// came from someone else can never start one.
std::unique_ptr<gRaster> CreatePictureRasterForFile(const std::string& path);
std::unique_ptr<gRaster> CreateRasterByName(const std::string& name);
bool IsClipboardImageAvailable();
std::unique_ptr<gRaster> CreateRasterFromClipboard();
