/*
 * Keeps one filter object per picture format in a hash table and uses it to find the codec for a
 * file, a format name or the clipboard. The free functions work on the single table behind
 * GetFilterTable: lookups by name use Find, while questions about content use Walk, which asks the
 * filters in turn and stops at the first that says yes. The table owns the filters and hands out
 * bare pointers; a codec made by a filter belongs to the caller.
 */
#include "gr/image/gfilter.h"

#include "foundation/sysutil.h"
#include "gr/image/gdib.h"
#include "gr/image/gppt.h"

// The bucket decides the walk order, so a change to the hash also changes which filter is asked
// first. "DIB" (68, 73, 66) runs through 68, 2317 and 76527 to bucket 10; "PPT" lands in bucket 16
// and is asked later.
uint32_t gFilterTable::BucketOf(const std::string& name) {
    uint32_t h = 0;
    for (char c : name) h = h * 33u + uint32_t(int32_t(static_cast<signed char>(c)));
    return h % kBuckets;
}

void gFilterTable::Register(const std::string& name, std::unique_ptr<gRasterFilter> filter) {
    if (!filter) return;
    auto& chain = buckets_[BucketOf(name)];
    for (Entry& e : chain) {
        if (e.name == name) {
            // This deletes the old filter, so pointers got earlier from Find or Walk are dead
            // afterwards.
            e.filter = std::move(filter);
            return;
        }
    }
    chain.insert(chain.begin(), Entry{name, std::move(filter)});
}

bool gFilterTable::Unregister(const std::string& name) {
    auto& chain = buckets_[BucketOf(name)];
    for (auto it = chain.begin(); it != chain.end(); ++it) {
        if (it->name == name) {
            chain.erase(it);
            return true;
        }
    }
    return false;
}

gRasterFilter* gFilterTable::Find(const std::string& name) const {
    for (const Entry& e : buckets_[BucketOf(name)])
        if (e.name == name) return e.filter.get();
    return nullptr;
}

gFilterTable& GetFilterTable() {
    // Built on the first call, so it is ready even for registrations that run before main.
    static gFilterTable table;
    return table;
}

void RegisterFilter(const std::string& name, std::unique_ptr<gRasterFilter> filter) {
    GetFilterTable().Register(name, std::move(filter));
}

bool UnregisterFilter(const std::string& name) { return GetFilterTable().Unregister(name); }

bool HasFilter(const std::string& name) { return GetFilterTable().Find(name) != nullptr; }

void GetFilterNames(std::vector<std::string>& names) {
    names.clear();
    GetFilterTable().Walk([&](const std::string& name, gRasterFilter&) {
        names.push_back(name);
        // False keeps Walk going to the end.
        return false;
    });
}

bool CanReadFile(const std::string& path) {
    if (!IsFile(path)) return false;
    return GetFilterTable().Walk([&](const std::string&, gRasterFilter& f) { return f.IsFormatFile(path); }) !=
           nullptr;
}

std::unique_ptr<gRaster> CreateRasterForFile(const std::string& path) {
    if (!IsFile(path)) return nullptr;
    gRasterFilter* f =
        GetFilterTable().Walk([&](const std::string&, gRasterFilter& filter) { return filter.IsFormatFile(path); });
    return f ? f->CreateRaster() : nullptr;
}

std::unique_ptr<gRaster> CreatePictureRasterForFile(const std::string& path) {
    if (!IsFile(path)) return nullptr;
    gRasterFilter* f = GetFilterTable().Walk([&](const std::string&, gRasterFilter& filter) {
        // The test is on the type, so a presentation filter is passed over whatever name it is
        // registered under, and its IsFormatFile is not called.
        return !dynamic_cast<gPPTFilter*>(&filter) && filter.IsFormatFile(path);
    });
    return f ? f->CreateRaster() : nullptr;
}

std::unique_ptr<gRaster> CreateRasterByName(const std::string& name) {
    gRasterFilter* f = GetFilterTable().Find(name);
    return f ? f->CreateRaster() : nullptr;
}

bool IsClipboardImageAvailable() {
    return GetFilterTable().Walk([](const std::string&, gRasterFilter& f) { return f.IsClipboardFormatAvailable(); }) !=
           nullptr;
}

std::unique_ptr<gRaster> CreateRasterFromClipboard() {
    // This only makes the codec; the caller still has to call its GetFromClipboard.
    gRasterFilter* f =
        GetFilterTable().Walk([](const std::string&, gRasterFilter& filter) { return filter.IsClipboardFormatAvailable(); });
    return f ? f->CreateRaster() : nullptr;
}

// ---- The bitmap and presentation filters ----

std::string gDIBFilter::GetName() { return "DIB"; }
std::unique_ptr<gRaster> gDIBFilter::CreateRaster() { return std::make_unique<gDIB>(); }
bool gDIBFilter::IsFormatFile(const std::string& path) { return gDIB::IsDIBFile(path); }
bool gDIBFilter::IsClipboardFormatAvailable() { return gDIB::IsClipboardDIBAvailable(); }

std::string gPPTFilter::GetName() { return "PPT"; }
std::unique_ptr<gRaster> gPPTFilter::CreateRaster() { return std::make_unique<gPPT>(); }
bool gPPTFilter::IsFormatFile(const std::string& path) { return gPPT::IsPPTFile(path); }
bool gPPTFilter::IsClipboardFormatAvailable() { return false; }
