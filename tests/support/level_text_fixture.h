#pragma once
// A fixture game for the level-folder tests: written to disk, opened as the editor opens it, exported,
// imported, and edited through the model for comparison.

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "levels/level_text.h"
#include "model/classes_romdata.h"
#include "support/fixtures.h"

struct TTextGame {
    // saved: the ROM as the editor saves it (its enemies packed as the editor packs them), which is
    // what the round trip gives back byte for byte; the builder lays enemies out its own way.
    explicit TTextGame(const std::vector<TLevelSpec>& levels = StandardLevels(), const std::function<void(TTestGame&)>& tweak = {},
                       bool saved = true, int totalEnemies = 100, int enemyArea = 0x800)
        : game(BuildTestGame(levels, totalEnemies, enemyArea)) {
        if (tweak) tweak(game);
        game.Write(dir);
        if (saved) {
            auto rom = Open();
            if (!rom->SaveROM()) throw std::runtime_error(rom->SaveError());
        }
    }

    std::string Rom() const { return dir.File("game.nes"); }
    std::vector<uint8_t> Bytes() const { return ReadFileBytes(Rom()); }
    std::unique_ptr<TROMData> Open() const {
        auto rom = std::make_unique<TROMData>(Rom(), game.IniPath(dir), dir.Path());
        rom->LoadObjects();
        return rom;
    }
    TLevelTextFiles Export(TExportScope scope = {}) const { return ExportLevelText(*Open(), scope, "game.ini"); }
    // The ROM that the files give, imported into a fresh model and saved as the editor saves.
    std::vector<uint8_t> Imported(const TLevelTextFiles& files) const {
        return Edited([&](TROMData& rom) { ImportLevelText(rom, files); });
    }
    // The ROM after an edit made through the model and saved.
    std::vector<uint8_t> Edited(const std::function<void(TROMData&)>& edit) const {
        auto rom = Open();
        edit(*rom);
        const std::string out = dir.File("out.nes");
        if (!rom->SaveROMAs(out)) throw std::runtime_error(rom->SaveError());
        return ReadFileBytes(out);
    }

    TTempDir dir;
    TTestGame game;
};

inline std::string FileText(const TLevelTextFiles& files, const std::string& name) {
    const std::vector<uint8_t>& bytes = files.at(name);
    return std::string(bytes.begin(), bytes.end());
}

inline void SetFileText(TLevelTextFiles& files, const std::string& name, const std::string& text) {
    files[name] = std::vector<uint8_t>(text.begin(), text.end());
}

// Replaces the first `from` after `after` in a file; throws when there is none, so a test whose edit
// no longer applies fails instead of passing on an unchanged folder.
inline void Replace(TLevelTextFiles& files, const std::string& name, const std::string& from, const std::string& to,
                    const std::string& after = "") {
    std::string text = FileText(files, name);
    const size_t start = text.find(after);
    const size_t at = start == std::string::npos ? std::string::npos : text.find(from, start);
    if (at == std::string::npos) throw std::runtime_error(name + " holds no " + from + (after.empty() ? "" : " after " + after));
    text.replace(at, from.size(), to);
    SetFileText(files, name, text);
}
