/*
 * Turns item descriptions into wire records and back. Each derived record begins with the base's
 * ID, Size and Date and appends its own fields, so its Write, Read and GetSize call the base's
 * first. The three have to change together: Read takes the fields in the order Write puts them,
 * and GetSize adds up the same bytes. Fields are read without a check in between; the reader's
 * state is examined once at the end.
 */
#include "protocol/packets/ktiteminfo.h"

#include <ctime>

#include "foundation/log.h"

namespace {
// The peers' 32-bit longs: a size of 0xFFFFFFFF prints as -1 on every build.
long AsLong(uint32_t v) { return static_cast<long>(static_cast<int32_t>(v)); }
// The int form serves the formats that use %d, since a printf argument must have the type its
// conversion names.
int AsInt(uint32_t v) { return static_cast<int32_t>(v); }
}  // namespace

// ---------------------------------------------------------------------------
// KTItemInfo

KTItemInfo::KTItemInfo() : KTItemInfo(0, 0, static_cast<uint32_t>(std::time(nullptr))) {}

KTItemInfo::KTItemInfo(uint32_t id, uint32_t size, uint32_t date) : ID(id), Size(size), Date(date) {}

int KTItemInfo::Consumed(const ByteReader& in, size_t start) {
    // A failure at any field gives -1, however many fields were read before it.
    return in.ok() ? static_cast<int>(in.Offset() - start) : -1;
}

int KTItemInfo::Write(ByteWriter& out) const {
    const size_t start = out.Offset();
    out.Dword(ID);
    out.Dword(Size);
    out.Dword(Date);
    return static_cast<int>(out.Offset() - start);
}

// Three 32-bit values of 4 bytes each.
size_t KTItemInfo::GetSize() const { return 12; }

// The members are overwritten as the reading goes on, so after -1 the object no longer holds its
// former record.
int KTItemInfo::Read(ByteReader& in) {
    const size_t start = in.Offset();
    ID = in.Dword();
    Size = in.Dword();
    Date = in.Dword();
    return Consumed(in, start);
}

// Derived types may put a prefix before this, as KTFileInfo does.
std::string KTItemInfo::Key() const { return std::to_string(ID); }

// ---------------------------------------------------------------------------
// KTFileInfo

KTFileInfo::KTFileInfo(uint32_t id, uint32_t size, uint32_t date, const char* name, const char* author,
                       const char* type, const char* subType)
    : KTItemInfo(id, size, date),
      Name(name ? name : ""),
      Type(type ? type : ""),
      SubType(subType ? subType : ""),
      Author(author ? author : "") {}

std::unique_ptr<KTItemInfo> KTFileInfo::Clone() const { return std::make_unique<KTFileInfo>(*this); }

// The author travels second, ahead of type and subtype.
int KTFileInfo::Write(ByteWriter& out) const {
    // The offset is taken before the base part is written, so the result covers the whole record
    // and not just the texts.
    const size_t start = out.Offset();
    KTItemInfo::Write(out);
    out.Text(Name);
    out.Text(Author);
    out.Text(Type);
    out.Text(SubType);
    return static_cast<int>(out.Offset() - start);
}

size_t KTFileInfo::GetSize() const {
    // The 4 is one terminator for each text. Name "a.txt", author "bob", type "text" and subtype
    // "plain" give 12 + 17 + 4 = 33 bytes.
    return KTItemInfo::GetSize() + Name.size() + Author.size() + Type.size() + SubType.size() + 4;
}

int KTFileInfo::Read(ByteReader& in) {
    const size_t start = in.Offset();
    // The base's result can be ignored here, because Consumed asks the reader itself whether
    // anything failed.
    KTItemInfo::Read(in);
    Name = in.Text();
    Author = in.Text();
    Type = in.Text();
    SubType = in.Text();
    return Consumed(in, start);
}

void KTFileInfo::Dump() const {
    // Without a sink the formatting work is skipped.
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("ID: %d, Name: <%s>, Size: %d, Date=%d, Author: <%s>, Type: <%s>, SubType: <%s>", AsInt(ID),
                Name.c_str(), AsInt(Size), AsInt(Date), Author.c_str(), Type.c_str(), SubType.c_str());
}

// The prefix keeps a file apart from an item of another kind with the same ID: "file.7" against
// "7".
std::string KTFileInfo::Key() const { return "file." + KTItemInfo::Key(); }

// ---------------------------------------------------------------------------
// KTImageInfo

KTImageInfo::KTImageInfo(uint32_t id, uint32_t size, int16_t x, int16_t y, uint8_t format)
    : KTItemInfo(id, size, static_cast<uint32_t>(std::time(nullptr))), X(x), Y(y), Format(format) {}

std::unique_ptr<KTItemInfo> KTImageInfo::Clone() const { return std::make_unique<KTImageInfo>(*this); }

int KTImageInfo::Write(ByteWriter& out) const {
    const size_t start = out.Offset();
    KTItemInfo::Write(out);
    // -32768 has no sign-magnitude form; it goes out as -32767.
    out.Word(ClampWord(X));
    out.Word(ClampWord(Y));
    out.Byte(Format);
    return static_cast<int>(out.Offset() - start);
}

// Two 16-bit coordinates and the format byte, so 17 bytes in all.
size_t KTImageInfo::GetSize() const { return KTItemInfo::GetSize() + 5; }

int KTImageInfo::Read(ByteReader& in) {
    const size_t start = in.Offset();
    KTItemInfo::Read(in);
    X = static_cast<int16_t>(in.Word());
    Y = static_cast<int16_t>(in.Word());
    Format = in.Byte();
    return Consumed(in, start);
}

void KTImageInfo::Dump() const {
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("KTImageInfo:");
    Dbg->Printf("ID: %ld, Size: %ld, Date=%ld, X/Y=(%d,%d), Format:%d", AsLong(ID), AsLong(Size), AsLong(Date), X, Y,
                Format);
}

// ---------------------------------------------------------------------------
// KTAdvInfo

KTAdvInfo::KTAdvInfo(uint32_t id, uint32_t size, uint32_t delay, int advType, const char* url)
    : KTItemInfo(id, size, delay), AdvType(advType), URL(url ? url : "") {}

std::unique_ptr<KTItemInfo> KTAdvInfo::Clone() const { return std::make_unique<KTAdvInfo>(*this); }

int KTAdvInfo::Write(ByteWriter& out) const {
    const size_t start = out.Offset();
    KTItemInfo::Write(out);
    // The type is cut to 8 bits: 257 goes out as 1, and -1 as 255.
    out.Byte(static_cast<uint32_t>(AdvType) & 0xFF);
    out.Text(URL);
    return static_cast<int>(out.Offset() - start);
}

// One byte for the type and one for the address's terminator: an address of 20 characters gives 12
// + 1 + 20 + 1 = 34.
size_t KTAdvInfo::GetSize() const { return KTItemInfo::GetSize() + 1 + URL.size() + 1; }

int KTAdvInfo::Read(ByteReader& in) {
    const size_t start = in.Offset();
    KTItemInfo::Read(in);
    AdvType = in.Byte();
    URL = in.Text();
    return Consumed(in, start);
}

void KTAdvInfo::Dump() const {
    if (!Dbg->HasSinks()) return;
    Dbg->Printf("ID: %ld, Size: %ld, Delay=%ld, AdvType:%d, URL=%s", AsLong(ID), AsLong(Size), AsLong(Date), AdvType,
                URL.c_str());
}
