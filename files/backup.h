#pragma once
// Zip backups of the ROM file, made before each save.

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// "TMNT dd-mm-yyyy hh-nn-ss.zip" for the given local time.
std::string BackupArchiveName(std::time_t when);

// What a backup says about itself beside the ROM, so that a user can tell which one to restore: the ROM's
// path and the edits that the save it was made for wrote over it. Lines of the archive comment after
// the first ("ROM: ...", "Edits: ...").
struct TBackupNote {
    std::string ROMPath;
    std::string Edits;  // as SummarizeEdits gives them; empty when the save wrote none
};

// "Paint Blocks x12, Enemy moved, Palette changed": the names in order, a run of one name counted, cut
// at about maxLength characters with ", ..." when more followed.
std::string SummarizeEdits(const std::vector<std::string>& names, size_t maxLength = 160);

// Packs romPath, as it is on disk, into backupDir/BackupArchiveName(when) under its bare file name,
// deflated or stored, whichever is smaller. An archive that already holds an entry of that name keeps
// it; only the comment is renewed (with the note's lines, when one is given). The archive is written
// whole or not at all. On failure, returns false with the reason in error.
bool BackupROM(const std::string& romPath, const std::string& backupDir, std::time_t when, std::string& error,
               const TBackupNote* note = nullptr);

// What an archive holds: its first entry's name and bytes, and the note of a backup made by this version
// (nullopt for older ones). Throws EditorError when the archive cannot be read or the entry is larger
// than a ROM can be.
struct TBackupContents {
    std::string Entry;
    std::vector<uint8_t> Bytes;
    std::optional<TBackupNote> Note;
};
TBackupContents ReadBackup(const std::string& archivePath);
// The note alone, without reading the entry; nullopt for archives without one or that cannot be read.
std::optional<TBackupNote> ReadBackupNote(const std::string& archivePath);
