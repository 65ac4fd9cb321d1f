// File access shared by the codecs: bounded reads, and saves that never
// destroy the file they replace.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// Reads up to `count` bytes from the start of a file into `buffer`;
// returns the number read, -1 when the file cannot be opened.
long ReadFileHead(const std::string& path, uint8_t* buffer, size_t count);

// Reads a whole regular file; false when it cannot be opened or read, or
// when it is longer than maxBytes.
bool ReadFileBytes(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes);

// Writes a new file beside the target (created exclusively, no symlink
// followed) and renames it over the target on Commit, so that a failed save
// leaves an existing file as it was. Without a successful Commit the
// sibling is removed.
class gFileWriter {
public:
    explicit gFileWriter(const std::string& target);
    ~gFileWriter();
    gFileWriter(const gFileWriter&) = delete;
    gFileWriter& operator=(const gFileWriter&) = delete;

    bool IsOpen() const { return file_ != nullptr; }
    // For libraries that write through stdio; errors on it are caught by
    // Commit.
    FILE* Stream() { return file_; }
    bool Write(const void* data, size_t size);
    // Flushes, checks every write and the close, then renames.
    bool Commit();

private:
    void Discard();

    std::string target_;
    std::string temp_;
    FILE* file_ = nullptr;
    bool failed_ = false;
};
