/*
 * Keeps a ROM's bytes in memory, with every edit passing through WriteByte. Between BeginRecording
 * and EndRecording, each changed offset gets one journal entry, and its Before and After values
 * later drive ApplyChanges for undo and redo.
 */
#include "rom/ROMImage.h"

#include "rom/Errors.h"
#include "rom/FileIO.h"

TROMImage::TROMImage(const std::string& fileName) : fileName_(fileName) {
    LoadFromFile(fileName);
    modified_ = false;
}

void TROMImage::LoadFromFile(const std::string& fileName) { data_ = ReadRegularFile(fileName); }

bool TROMImage::WriteByte(TOffset offset, uint8_t value) {
    if (offset < 0 || offset >= Size()) return false;
    uint8_t& slot = data_[static_cast<size_t>(offset)];
    // Writing the value already there neither journals nor marks the image modified.
    if (slot == value) return true;
    if (recording_) {
        // journalIndex_ maps an offset to its entry, so a byte set to 0x10, then 0x20, then 0x10
        // again keeps one entry (Before 0x10, After 0x10), which EndRecording then drops.
        auto [it, fresh] = journalIndex_.try_emplace(offset, journal_.size());
        if (fresh)
            journal_.push_back({offset, slot, value});
        else
            journal_[it->second].After = value;
    }
    slot = value;
    modified_ = true;
    return true;
}

bool TROMImage::SaveToFile(const std::string& fileName) {
    try {
        WriteFileAtomically(fileName, data_);
    } catch (const EditorError& e) {
        // The image stays modified, and the reason is kept for SaveError.
        saveError_ = e.what();
        return false;
    }
    saveError_.clear();
    modified_ = false;
    return true;
}

std::string TROMImage::ByteToBin(uint8_t value) {
    std::string s(8, '0');
    // Index 0 holds bit 7: 0x81 gives "10000001".
    for (int i = 0; i < 8; ++i)
        if (value & (0x80 >> i)) s[i] = '1';
    return s;
}

uint8_t TROMImage::BinToByte(const std::string& bits) {
    uint8_t v = 0;
    for (size_t i = 0; i < 8 && i < bits.size(); ++i)
        if (bits[i] == '1') v |= static_cast<uint8_t>(1u << i);
    return v;
}

void TROMImage::BeginRecording() {
    recording_ = true;
    journal_.clear();
    journalIndex_.clear();
}

std::vector<TByteChange> TROMImage::EndRecording() {
    recording_ = false;
    std::vector<TByteChange> out;
    out.reserve(journal_.size());
    for (const auto& c : journal_)
        if (c.Before != c.After) out.push_back(c);
    journal_.clear();
    journalIndex_.clear();
    return out;
}

void TROMImage::ApplyChanges(const std::vector<TByteChange>& changes, bool undo) {
    for (const auto& c : changes) WriteByte(c.Offset, undo ? c.Before : c.After);
}
