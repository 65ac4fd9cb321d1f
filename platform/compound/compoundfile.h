// A read-only look into compound documents (structured storage): enough
// to tell whether the root storage holds a stream of a given name. Stream
// contents are never read. Every sector number is bounded by the file and
// every chain by the sector count, so a hostile file can only be refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

class CompoundFile {
public:
    // True when the file is a compound document whose root storage has a
    // stream of that name (compared without regard to case, as storage
    // names are). Names are UTF-8.
    static bool HasRootStream(const std::string& path, const std::string& name);
    // The same over bytes in memory.
    static bool HasRootStream(const uint8_t* data, size_t size, const std::string& name);
};

}  // namespace plat
