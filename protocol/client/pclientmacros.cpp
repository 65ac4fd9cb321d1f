// Macro recordings: what one member sends between the server's start and
// end marks is kept instead of shown, and replayed at an offset on demand.
#include <QCoreApplication>
#include <QEventLoop>

#include "protocol/client/pclient.h"
#include "protocol/packets/pmacro.h"

namespace {
// Records played between two turns of the event loop, so that a long
// playback keeps the interface live.
constexpr int kRecordsPerTurn = 64;
// Records one outermost play may dispatch in all: a macro that plays itself
// twice would otherwise multiply at every level.
constexpr long kMaxPlayedRecords = 200000;
}  // namespace

const pMacroPacketHandle* pClient::GetMacroAt(int index) const {
    if (index < 0 || index >= GetMacroCount()) return nullptr;
    return macros[static_cast<size_t>(index)].get();
}

int pClient::HandleMacroPacket(pPacket& packet, int dx, int dy) {
    if (!TakesChannelTraffic()) return 1;
    switch (packet.GetType()) {
    case MACRO_START: OnMacroStart(static_cast<const pMacroStartPacket&>(packet)); break;
    case MACRO_END: OnMacroEnd(static_cast<const pMacroEndPacket&>(packet)); break;
    case MACRO_PLAY: OnMacroPlay(static_cast<pMacroPlayPacket&>(packet), dx, dy); break;
    default: break;
    }
    return 1;
}

void pClient::OnMacroStart(const pMacroStartPacket& packet) {
    openMacros.push_back(std::make_unique<pMacroPacketHandle>(packet));
}

void pClient::OnMacroEnd(const pMacroEndPacket& packet) {
    for (auto it = openMacros.begin(); it != openMacros.end(); ++it) {
        if ((*it)->GetId() != packet.Seq) continue;
        macros.push_back(std::move(*it));
        openMacros.erase(it);
        return;
    }
}

int pClient::RecordMacroPacket(const pPacket& packet) {
    const std::string from = packet.GetFrom();
    for (auto it = openMacros.rbegin(); it != openMacros.rend(); ++it) {
        if ((*it)->GetSender() != from) continue;
        if (!writeBlock_) writeBlock_ = std::make_unique_for_overwrite<uint8_t[]>(kWriteBlockSize);
        const int length = packet.Write(writeBlock_.get(), kWriteBlockSize, kOwnProtocolVersion);
        if (length > 0) (*it)->Append(writeBlock_.get(), static_cast<size_t>(length));
        return 1;
    }
    return 0;
}

void pClient::OnMacroPlay(pMacroPlayPacket& packet, int dx, int dy) {
    packet.X += dx;
    packet.Y += dy;
    if (RecordMacroPacket(packet)) return;
    if (macroDepth_ >= kMaxMacroDepth) return;
    pMacroPacketHandle* found = nullptr;
    for (auto it = macros.rbegin(); it != macros.rend() && !found; ++it)
        if ((*it)->GetMacroName() == packet.MacroName) found = it->get();
    if (!found) return;
    // Played from a copy: the records dispatched, or the event loop between
    // them, may delete the stored macro.
    pMacroPacketHandle& macro = *found;
    std::vector<std::vector<uint8_t>> records;
    std::vector<uint8_t> scratch(kWriteBlockSize);
    macro.Rewind();
    while (const size_t n = macro.NextRecord(scratch.data(), scratch.size()))
        records.emplace_back(scratch.begin(), scratch.begin() + static_cast<long>(n));

    if (macroDepth_ == 0) macroPlayed_ = 0;
    ++macroDepth_;
    const unsigned generation = loginGeneration_;
    int sinceTurn = 0;
    for (const std::vector<uint8_t>& record : records) {
        if (loginGeneration_ != generation || macroPlayed_ >= kMaxPlayedRecords) break;
        ++macroPlayed_;
        DispatchPacket(record.data(), record.size(), packet.X, packet.Y);
        if (++sinceTurn == kRecordsPerTurn && macroDepth_ == 1 && QCoreApplication::instance()) {
            sinceTurn = 0;
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
    }
    --macroDepth_;
}
