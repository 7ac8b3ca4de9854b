#pragma once
// The small pieces of the level folder's format that writing and reading share: hex-byte strings, file
// names, and a JSON value seen together with its file and path, so that every refusal says where.

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "levels/json.h"
#include "model/classes_level.h"

// "00 1A FF"
std::string HexText(const std::vector<uint8_t>& bytes);
// "chr/page-0D.png"
std::string PageFile(int page);

// A name that a file of a level folder has: project.json, level-N/level.json, level-N/stage-M.json
// (N and M in decimal from 1), chr/page-XX.png (XX two upper-case hexadecimal digits). The numbers are
// as the name gives them, not checked against a ROM.
struct TFolderName {
    enum class TKind { Project, Level, Stage, Page };
    TKind Kind = TKind::Project;
    int Level = 0, Stage = 0, Page = 0;
};
std::optional<TFolderName> ParseFolderName(const std::string& name);
// The blocks a world map shows: up to the highest one in the rooms of its screens.
int WorldBlockCount(const TiNESImage& img, const TLevel& level);

// A value of a file being read, with the place it has there ("enemies[4].x").
class TNode {
public:
    TNode(const TJson& json, const std::string& file, std::string path = "") : json_(json), file_(&file), path_(std::move(path)) {}

    const TJson& Json() const { return json_; }
    const std::string& File() const { return *file_; }
    const std::string& Path() const { return path_; }
    // "level-2/stage-1.json: enemies[4].x: what"
    [[noreturn]] void Fail(const std::string& what) const;
    std::string Where() const { return path_.empty() ? *file_ : *file_ + ": " + path_; }

    // An object whose keys are all among the allowed ones.
    void ExpectObject(std::initializer_list<const char*> allowed) const;
    std::optional<TNode> Member(const char* key) const;
    TNode Member(const std::pair<std::string, TJson>& member) const;
    // An array, of exactly count items when count is given.
    const std::vector<TJson>& Array(std::optional<size_t> count = std::nullopt, const char* what = "items") const;
    TNode Item(size_t index) const;
    // A whole number from lo to hi.
    int Int(int lo, int hi) const;
    const std::string& String() const;
    // A string of exactly count bytes in hexadecimal ("00 1A FF"); what names them in a refusal.
    std::vector<uint8_t> HexBytes(size_t count, const char* what = "bytes") const;
    // A string of one byte in hexadecimal ("0D").
    int Code() const;
    // A member name that is a byte in hexadecimal ("1A").
    static std::optional<int> HexKey(const std::string& key);

private:
    const TJson& json_;
    const std::string* file_;
    std::string path_;
};

// "{"level": 1, "stage": 2}" read back: level and stage from 0, stage -1 for a level.
struct TPlaceRef {
    int Level = -1;
    int Stage = -1;
};
TPlaceRef ReadPlaceRef(const TNode& node, bool allowStage);
