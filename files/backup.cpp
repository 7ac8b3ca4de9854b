/*
 * Makes and reads zip backups of a ROM file with libzip, using zlib only to measure whether
 * deflating the ROM makes it smaller. BackupROM reads the ROM from disk and adds it under its bare
 * file name to an archive named by the save time, unless that archive already holds an entry of
 * that name. It then writes an archive comment: a creation stamp line, then "ROM: " and "Edits: "
 * lines. NoteOf parses those lines back for ReadBackup and ReadBackupNote, and SummarizeEdits
 * builds the Edits text from edit names.
 */
#include "files/backup.h"

#include <zip.h>
#include <zlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace fs = std::filesystem;

namespace {

std::string FormatTime(const char* format, std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char buf[128];
    // strftime returns 0 when the text does not fit in 128 bytes, so the result is then empty.
    const size_t n = std::strftime(buf, sizeof buf, format, &local);
    return std::string(buf, n);
}

// The size of the entry deflated at the normal level, to choose between deflate and store.
size_t DeflatedSize(const std::vector<uint8_t>& data) {
    z_stream z{};
    // Raw deflate (window bits -15, no zlib header) at level 6, the level the archive entry uses;
    // if init fails, SIZE_MAX makes the caller store.
    if (deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return SIZE_MAX;
    // The buffer is sized by deflateBound with some slack so that one Z_FINISH call can finish;
    // any result but Z_STREAM_END gives SIZE_MAX.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(data.size())) + 16);
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, Z_FINISH);
    const size_t size = rc == Z_STREAM_END ? z.total_out : SIZE_MAX;
    deflateEnd(&z);
    return size;
}

// The note's lines after the first line of an archive comment.
std::optional<TBackupNote> NoteOf(const std::string& comment) {
    std::optional<TBackupNote> note;
    // Parsing starts after the first newline, so the stamp line is never read as a note line.
    size_t at = comment.find('\n');
    while (at != std::string::npos) {
        const size_t end = comment.find('\n', at + 1);
        const std::string line = comment.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
        at = end;
        // rfind(key, 0) == 0 is a prefix test; a repeated key overwrites. For "stamp\nROM:
        // a.nes\nEdits: X" the note is {"a.nes", "X"}; with neither line it stays nullopt.
        for (const char* key : {"ROM: ", "Edits: "})
            if (line.rfind(key, 0) == 0) {
                if (!note) note.emplace();
                (key[0] == 'R' ? note->ROMPath : note->Edits) = line.substr(std::strlen(key));
            }
    }
    return note;
}

std::string CommentOf(zip_t* za) {
    int len = 0;
    // The comment is taken by its length, not up to a terminator; no comment gives an empty
    // string.
    const char* c = zip_get_archive_comment(za, &len, ZIP_FL_ENC_RAW);
    return c ? std::string(c, static_cast<size_t>(len)) : std::string();
}

// Text for one line of the comment.
std::string OneLine(std::string text) {
    // A newline inside the text would start a new comment line that NoteOf would parse separately.
    for (char& c : text)
        if (c == '\n' || c == '\r') c = ' ';
    return text;
}

}  // namespace

std::string SummarizeEdits(const std::vector<std::string>& names, size_t maxLength) {
    std::string out;
    // Only adjacent equal names merge: {"Paint","Paint","Move"} gives "Paint x2, Move", but
    // {"A","B","A"} stays three parts.
    for (size_t i = 0; i < names.size();) {
        size_t j = i + 1;
        while (j < names.size() && names[j] == names[i]) ++j;
        std::string part = names[i];
        if (j - i > 1) part += " x" + std::to_string(j - i);
        // The first part is always added, even when longer than maxLength; a later part that would
        // pass maxLength ends the text with ", ...".
        if (!out.empty() && out.size() + 2 + part.size() > maxLength) return out + ", ...";
        out += (out.empty() ? "" : ", ") + part;
        i = j;
    }
    return out;
}

std::string BackupArchiveName(std::time_t when) { return "TMNT " + FormatTime("%d-%m-%Y %H-%M-%S", when) + ".zip"; }

bool BackupROM(const std::string& romPath, const std::string& backupDir, std::time_t when, std::string& error, const TBackupNote* note) {
    std::error_code ec;
    if (!fs::is_directory(backupDir, ec) && !fs::create_directories(backupDir, ec)) {
        error = "The folder \"" + backupDir + "\" cannot be created (" + ec.message() + ").";
        return false;
    }
    std::ifstream in(romPath, std::ios::binary);
    if (!in) {
        error = "The ROM file \"" + romPath + "\" cannot be read.";
        return false;
    }
    // The whole ROM is read into memory; data must live until zip_close reads it.
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    const std::string archive = (fs::path(backupDir) / BackupArchiveName(when)).string();
    int zerr = 0;
    // ZIP_CREATE opens an archive already made in the same second, or creates a new one.
    zip_t* za = zip_open(archive.c_str(), ZIP_CREATE, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        error = "The backup \"" + archive + "\" cannot be opened: " + zip_error_strerror(&e) + ".";
        zip_error_fini(&e);
        return false;
    }
    // Discarding leaves any existing archive as it was on disk; returns false so callers can write
    // return fail(...).
    auto fail = [&](const std::string& what) {
        error = what + ": " + zip_strerror(za) + ".";
        zip_discard(za);
        return false;
    };
    const std::string entry = fs::path(romPath).filename().string();
    // A second save in the same second keeps the first one's ROM, so the edits after it are both saves'.
    std::string earlierEdits;
    // The entry is kept as it was, and its note's edits are carried forward to be listed before
    // this save's edits.
    if (zip_name_locate(za, entry.c_str(), 0) >= 0) {
        if (const auto earlier = NoteOf(CommentOf(za))) earlierEdits = earlier->Edits;
    } else {
        // libzip reads the source when the archive is written, so the buffer must outlive zip_close.
        zip_source_t* src = zip_source_buffer(za, data.data(), data.size(), 0);
        if (!src) return fail("The backup cannot take the ROM");
        const zip_int64_t index = zip_file_add(za, entry.c_str(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            return fail("The backup cannot take the ROM");
        }
        // Stored unless deflating is strictly smaller; a failed measurement gives SIZE_MAX and so
        // also stores.
        const bool deflate = DeflatedSize(data) < data.size();
        if (zip_set_file_compression(za, static_cast<zip_uint64_t>(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, deflate ? 6 : 0) < 0)
            return fail("The backup cannot set its compression");
    }
    // The stamp uses the current time, not when.
    std::string comment = "ZIP Created By Quillborn on: " + FormatTime("%x %X", std::time(nullptr));
    if (note) {
        comment += "\nROM: " + OneLine(note->ROMPath);
        std::string edits = earlierEdits;
        if (!note->Edits.empty()) edits += (edits.empty() ? "" : ", ") + note->Edits;
        if (!edits.empty()) comment += "\nEdits: " + OneLine(edits);
        // A comment holds at most 65535 bytes.
        if (comment.size() > 65535) comment.resize(65535);
    }
    // The cast to 16 bits relies on the 65535 cap above.
    if (zip_set_archive_comment(za, comment.c_str(), static_cast<zip_uint16_t>(comment.size())) < 0)
        return fail("The backup cannot take its comment");
    // libzip writes a temporary file and renames it: the archive is whole or untouched.
    if (zip_close(za) < 0) return fail("The backup \"" + archive + "\" cannot be written");
    return true;
}

namespace {
zip_t* OpenArchive(const std::string& path) {
    int zerr = 0;
    zip_t* za = zip_open(path.c_str(), ZIP_RDONLY, &zerr);
    if (!za) {
        zip_error_t e;
        zip_error_init_with_code(&e, zerr);
        const std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        throw EditorError("The backup \"" + path + "\" cannot be read: " + why + ".");
    }
    return za;
}
}  // namespace

TBackupContents ReadBackup(const std::string& archivePath) {
    // A non-empty message means the path is not a regular file.
    if (const std::string problem = NotARegularFile(archivePath); !problem.empty()) throw EditorError(problem);
    zip_t* za = OpenArchive(archivePath);
    TBackupContents out;
    // Each throw closes the archive first, since fail discards it before building the error.
    auto fail = [&](const std::string& why) {
        zip_discard(za);
        return EditorError("The backup \"" + archivePath + "\" cannot be read: " + why);
    };
    out.Note = NoteOf(CommentOf(za));
    if (zip_get_num_entries(za, 0) < 1) throw fail("it holds no file.");
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(za, 0, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_NAME)) throw fail(zip_strerror(za));
    // Checked before the resize, so a damaged size field cannot force a huge allocation.
    if (st.size > MaxReadSize) throw fail("its file is " + std::to_string(st.size) + " bytes, more than a ROM can be.");
    out.Entry = st.name;
    out.Bytes.resize(static_cast<size_t>(st.size));
    zip_file_t* f = zip_fopen_index(za, 0, 0);
    if (!f) throw fail(zip_strerror(za));
    const zip_int64_t got = zip_fread(f, out.Bytes.data(), st.size);
    zip_fclose(f);
    // A short or failed read counts as damage.
    if (got < 0 || static_cast<zip_uint64_t>(got) != st.size) throw fail("its file is damaged.");
    zip_discard(za);
    return out;
}

std::optional<TBackupNote> ReadBackupNote(const std::string& archivePath) {
    int zerr = 0;
    // Unlike ReadBackup, any open failure just means no note.
    zip_t* za = zip_open(archivePath.c_str(), ZIP_RDONLY, &zerr);
    if (!za) return std::nullopt;
    std::optional<TBackupNote> note = NoteOf(CommentOf(za));
    zip_discard(za);
    return note;
}
