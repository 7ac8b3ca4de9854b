// Levels as text: everything an import refuses, with the file and the place, before anything changes;
// the JSON reader and writer underneath.
#include <gtest/gtest.h>

#include <stb_image_write.h>

#include "levels/json.h"
#include "support/level_text_fixture.h"

namespace {

// Builds a one-channel PNG in memory that is w by h pixels. Every pixel is the grey 0x55, except
// that when badX is 0 or more the pixel (badX, badY) is 0x12. badY is read only in that case.
std::vector<uint8_t> GreyPNG(int w, int h, int badX = -1, int badY = -1) {
    std::vector<uint8_t> grey(static_cast<size_t>(w * h), 0x55);
    // Pixels are stored row-major with a stride of w, so (3, 5) on a 128-wide page is index 5 *
    // 128 + 3 = 643.
    if (badX >= 0) grey[static_cast<size_t>(badY * w + badX)] = 0x12;
    std::vector<uint8_t> out;
    // The lambda captures nothing, so it converts to the plain callback stb_image_write takes, and
    // ctx carries the address of out. The encoder may call it more than once, and each call
    // appends its chunk after the previous ones.
    stbi_write_png_to_func([](void* ctx, void* data, int size) {
        auto* v = static_cast<std::vector<uint8_t>*>(ctx);
        v->insert(v->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
    }, &out, w, h, 1, grey.data(), w);
    return out;
}

// Six copies of row as quoted JSON strings, joined by a comma, a newline and a six-space indent,
// with no comma after the last one. This is the shape of a room's six rows as the folder's
// level.json lays them out, ready to splice into a replace.
std::string Bytes6(const std::string& row) { return "\"" + row + "\",\n      \"" + row + "\",\n      \"" + row + "\",\n      \"" + row + "\",\n      \"" + row + "\",\n      \"" + row + "\""; }

// One refusal case. game points at one of the games declared in the test and must outlive the
// loop. edit turns a freshly exported folder into the bad one.
struct Refusal {
    const char* name;
    const TTextGame* game;
    std::function<void(TLevelTextFiles&)> edit;
    // Only a prefix of what() is compared, so anything after it, such as the list of known keys,
    // may change freely.
    std::string message;  // how the refusal begins
};

}  // namespace

// Each case exports its game to text, applies one edit, and imports the result into a freshly
// opened ROM. The import must throw an EditorError whose message starts with the expected text.
// The ROM bytes and the enemy and object state must then be exactly what they were before the
// import began.
TEST(LevelTextChecks, EveryRefusalNamesTheFileAndThePlaceAndChangesNothing) {
    // The files most cases edit: the first two stages of level 1 and the level files of levels 1
    // and 2.
    const std::string s1 = "level-1/stage-1.json", s2 = "level-1/stage-2.json", l1 = "level-1/level.json", l2 = "level-2/level.json";
    const TTextGame standard;
    // Stage 1-2, which is glitched, gets an enemy, a special object and a room no other stage shows.
    std::vector<TLevelSpec> glitchedLevels = StandardLevels();
    // Enemy specs are {screen, x, y, flags}, so this is one enemy on screen 0 at (8, 8). The "a
    // glitched stage's enemy" case edits this "x": 8.
    glitchedLevels[0].stages[1].enemies = {{0, 8, 8, 1}};
    glitchedLevels[0].stages[1].objects = {{0, 0x05, 24, 40, {0, 0, 0, 0}}};
    glitchedLevels[0].stages[1].rooms = {0x06};
    const TTextGame glitched(glitchedLevels);
    // The fourth argument is the data file's TotalEnemies, here 5. With the standard stages'
    // enemies this allows none more, so adding one gives the "6 enemies in all" refusal.
    const TTextGame budget(StandardLevels(), {}, true, 5);
    // The standard game's packed enemy size is measured first. The tight game's enemy area is then
    // exactly that size, so any enemy added to the text no longer fits.
    const long long packed = standard.Open()->PackedEnemySize();
    const TTextGame tight(StandardLevels(), {}, true, 100, static_cast<int>(packed));
    TLevelSpec two;
    // A level of two default stages. Only the first stage gets an enemy, at (1, 2) on screen 0
    // with flags 03.
    for (int i = 0; i < 2; ++i) two.stages.push_back(TStageSpec{});
    two.stages[0].enemies = {{0, 1, 2, 3}};
    // The hook reads the little-endian pointer stored for stage 1's enemies. It turns it back into
    // a file offset (minus the $8000 window, plus the 16-byte header and two 16 KB banks) and
    // writes it as stage 2's pointer, so the two stages share one enemy table. Copying Level0's
    // LevelDataPointer into Level1 makes level 2 read level 1's room data.
    const TTextGame shared({two, two}, [](TTestGame& g) {
        g.rom.Pointer(g.levels[0].stages[1].enemyPointer, (g.rom.At(g.levels[0].stages[0].enemyPointer) | g.rom.At(g.levels[0].stages[0].enemyPointer + 1) << 8) - 0x8000 + 16 + 2 * 0x4000, 0x8000);
        g.ini.WriteString("Level1", "LevelDataPointer", g.ini.ReadString("Level0", "LevelDataPointer", ""));
    });
    // The same two stages with no TSA form, so their stages have no block table for "blocks" to
    // refer to.
    TLevelSpec noBlocks = two;
    noBlocks.tsa = TTSAForm::None;
    const TTextGame bare({noBlocks});

    // An edit that replaces a file's whole text.
    auto add = [](const std::string& name, const std::string& text) {
        return [=](TLevelTextFiles& f) { SetFileText(f, name, text); };
    };
    // An edit that replaces one text with another in a file. When the fourth argument is given,
    // the cases use it to pick the occurrence that follows it, such as the row inside room 03 or
    // the width inside "world".
    auto replace = [](const std::string& name, const std::string& from, const std::string& to, const std::string& after = "") {
        return [=](TLevelTextFiles& f) { Replace(f, name, from, to, after); };
    };
    // Grouped by what is refused. Each message begins with the file's path and then the place
    // within it: a JSON line and column, a key path such as enemies[1].x, or a pixel.
    const std::vector<Refusal> cases = {
        // The folder's files.
        {"a level the ROM lacks", &standard, add("level-3/level.json", "{}"), "level-3/level.json: there is no level 3: the data file gives 2"},
        {"a stage the level lacks", &standard, add("level-1/stage-3.json", "{}"), "level-1/stage-3.json: level 1 has no stage 3: it has 2"},
        {"a misspelt file", &standard, add("level-1/stage1.json", "{}"), "level-1/stage1.json: not a file of a level folder"},
        {"a page the ROM lacks", &standard, [](TLevelTextFiles& f) { f["chr/page-40.png"] = f.at("chr/page-0D.png"); },
         "chr/page-40.png: the ROM has no pattern page $40 (it has 32)"},
        {"no project.json", &standard, [](TLevelTextFiles& f) { f.erase("project.json"); }, "project.json: missing"},
        {"another format", &standard, replace("project.json", "\"format\": 2", "\"format\": 3"),
         "project.json: format: 3 is not a format this Quillborn reads (it reads 1 and 2)"},
        {"another ROM size", &standard, replace("project.json", "\"size\": ", "\"size\": 1"),
         "project.json: rom.size: the folder was exported from a ROM with 1262160 bytes; this ROM has 262160 bytes"},
        {"another mapper", &standard, replace("project.json", "\"mapper\": 1", "\"mapper\": 4"),
         "project.json: rom.mapper: the folder was exported from a ROM with mapper 4; this ROM has mapper 1"},
        {"malformed JSON", &standard, replace(s1, "\"height\": 2,", "\"height\": 2,,"), "level-1/stage-1.json: line 3, column 15: expected a key"},
        {"a key twice", &standard, replace(s1, "\"height\": 2", "\"height\": 2, \"width\": 3"),
         "level-1/stage-1.json: line 3, column 16: the key \"width\" appears twice"},
        {"a fraction", &standard, replace(s1, "\"height\": 2", "\"height\": 2.5"), "level-1/stage-1.json: line 3, column 13: only whole numbers"},
        {"a code as a number", &standard, replace(s1, "\"bg_page\": \"0D\"", "\"bg_page\": 13"),
         "level-1/stage-1.json: bg_page: expected a byte in hexadecimal as a string, such as \"0D\", found a number"},
        {"a code of three digits", &standard, replace(s1, "\"flags\": \"01\"", "\"flags\": \"101\""),
         "level-1/stage-1.json: enemies[0].flags: '101' is not a byte in hexadecimal (00 to FF)"},
        {"an unknown key", &standard, replace(s1, "\"height\": 2", "\"height\": 2, \"zoom\": 2"), "level-1/stage-1.json: zoom: unknown key (known here: width,"},
        // Stage settings.
        {"another width", &standard, replace(s1, "\"width\": 3", "\"width\": 4"),
         "level-1/stage-1.json: width: 4 differs from the ROM's 3: the size of a stage's grid is not editable"},
        {"fewer screens", &standard, replace(s1, "\"00 01 02 03 04 05\"", "\"00 01 02\""), "level-1/stage-1.json: rooms: 3 rooms where there are 6"},
        {"a room number above FF", &standard, replace(s1, "\"00 01 02 03 04 05\"", "\"00 01 02 03 04 100\""),
         "level-1/stage-1.json: rooms: '100' is not a byte in hexadecimal (00 to FF)"},
        {"a page past the ROM's", &standard, replace(s1, "\"bg_page\": \"0D\"", "\"bg_page\": \"28\""),
         "level-1/stage-1.json: bg_page: $28 is not a pattern page of this ROM ($00 to $1F)"},
        {"a palette number past $16", &standard, replace(s1, "\"palette\": \"00\"", "\"palette\": \"17\""),
         "level-1/stage-1.json: palette: $17 is not a palette number ($00 to $16)"},
        {"the dam stage's sprite changes", &standard, replace(s2, "\"11 12 13 14\"", "\"11 12 13 15\""),
         "level-1/stage-2.json: sprite_changes[3]: the dam stage's sprite changes are not editable"},
        // Colours.
        {"a colour past $3F", &standard, replace(s1, "\"0F 03 04 05\"", "\"0F 03 40 05\""), "level-1/stage-1.json: colours.00[1]: 40 is not an NES colour (00 to 3F)"},
        {"colour 0 of a sub-palette", &standard, replace(s1, "\"0F 03 04 05\"", "\"0E 03 04 05\""),
         "level-1/stage-1.json: colours.00[1]: colour 0 of a sub-palette is always 0F"},
        {"not a hexadecimal byte", &standard, replace(s1, "\"0F 03 04 05\"", "\"0F 03 0G 05\""),
         "level-1/stage-1.json: colours.00[1]: '0G' is not a byte in hexadecimal (00 to FF)"},
        {"the colours of another stage's palette", &standard, replace(s1, "\"colours\": {\"00\"", "\"colours\": {\"03\""),
         "level-1/stage-1.json: colours.03: palette $03 is not this stage's ($00): a palette's colours are changed on a stage that shows it"},
        {"colours and colours_from", &standard, replace("level-2/stage-2.json", "\"colours_from\"", "\"colours\": {\"05\": []}, \"colours_from\""),
         "level-2/stage-2.json: colours_from: give either colours or colours_from, not both"},
        {"a palette that is not this stage's", &standard, replace("level-2/stage-2.json", "{\"level\": 2, \"stage\": 1}", "{\"level\": 1, \"stage\": 1}"),
         "level-2/stage-2.json: colours_from: level 1 stage 1 uses another palette than this stage"},
        {"a level the ROM lacks, named", &standard, replace("level-2/stage-2.json", "{\"level\": 2, \"stage\": 1}", "{\"level\": 9, \"stage\": 1}"),
         "level-2/stage-2.json: colours_from: there is no level 9: the data file gives 2"},
        // Enemies and objects.
        {"an enemy past x 254", &standard, replace(s1, "\"x\": 128, \"y\": 96", "\"x\": 300, \"y\": 96"), "level-1/stage-1.json: enemies[1].x: 300 is above 254"},
        {"an enemy above the screen", &standard, replace(s1, "\"x\": 128, \"y\": 96", "\"x\": 128, \"y\": -17"), "level-1/stage-1.json: enemies[1].y: -17 is below -16"},
        {"an enemy past the last screen", &standard, replace(s1, "{\"screen\": 0, \"x\": 32", "{\"screen\": 6, \"x\": 32"),
         "level-1/stage-1.json: enemies[0].screen: 6 is above 5"},
        {"an enemy without flags", &standard, replace(s1, ", \"flags\": \"01\"}", "}"), "level-1/stage-1.json: enemies[0]: no \"flags\""},
        {"more enemies than TotalEnemies", &budget, replace(s1, "\"enemies\": [\n", "\"enemies\": [\n    {\"screen\": 1, \"x\": 1, \"y\": 1, \"flags\": \"01\"},\n"),
         "level-1/stage-1.json: enemies: the stages hold 6 enemies in all, more than the data file's TotalEnemies (5)"},
        {"enemies past EndEnemyData", &tight, replace(s1, "\"enemies\": [\n", "\"enemies\": [\n    {\"screen\": 1, \"x\": 1, \"y\": 1, \"flags\": \"01\"},\n"),
         "level-1/stage-1.json: enemies: The enemies take 4 bytes too many for the enemy data area"},
        {"a shared enemy table given otherwise", &shared, replace(s2, "\"enemies_from\": {\"level\": 1, \"stage\": 1}", "\"enemies\": []"),
         "level-1/stage-2.json: enemies: differs from the enemies level-1/stage-1.json gives, and the two stages share one enemy table"},
        {"an enemy table that is not this stage's", &standard, replace("level-2/stage-2.json", "\"enemies\": []", "\"enemies_from\": {\"level\": 2, \"stage\": 1}"),
         "level-2/stage-2.json: enemies_from: level 2 stage 1 uses another enemy table than this stage"},
        {"a glitched stage's enemy", &glitched, replace(s2, "\"x\": 8", "\"x\": 9"),
         "level-1/stage-2.json: enemies: the stage is glitched: Quillborn does not move, add or delete its enemies"},
        {"a glitched stage's object", &glitched, replace(s2, "\"x\": 24, \"y\": 40", "\"x\": 32, \"y\": 40"),
         "level-1/stage-2.json: objects: the stage is glitched: Quillborn does not move or change its special objects"},
        {"an object added", &standard, replace(s1, "\"objects\": [\n", "\"objects\": [\n    {\"screen\": 0, \"kind\": \"01\", \"x\": 1, \"y\": 1, \"extra\": \"00 00 00 00\"},\n"),
         "level-1/stage-1.json: objects: 3 objects where the stage has 2: special objects are changed in place, not added or removed"},
        {"an object removed", &standard, replace(s1, "{\"screen\": 0, \"kind\": \"05\", \"x\": 64, \"y\": 80, \"extra\": \"01 02 03 04\"},\n    ", ""),
         "level-1/stage-1.json: objects: 1 objects where the stage has 2"},
        {"an object below the screen", &standard, replace(s1, "\"x\": 64, \"y\": 80", "\"x\": 64, \"y\": 240"), "level-1/stage-1.json: objects[0].y: 240 is above 239"},
        // Rooms and blocks.
        {"a block past the table", &standard, replace(l1, "\"blocks\": {\n", "\"blocks\": {\n    \"41\": {\"attr\": \"00\"},\n"),
         "level-1/level.json: blocks.41: block $41 is past max_tiles: the stages that use its attribute bytes offer blocks $00 to $40 and show no higher one"},
        {"a block past what a room offers", &standard, replace(l1, "\"25 26", "\"41 26", "\"03\": ["),
         "level-1/level.json: rooms.03[2]: block $41 is past max_tiles: the stages showing this room offer blocks $00 to $40"},
        {"a room no screen shows", &standard, replace(l1, "\"rooms\": {\n", "\"rooms\": {\n    \"1F\": [\n      " + Bytes6("01 01 01 01 01 01 01 01") + "\n    ],\n"),
         "level-1/level.json: rooms.1F: no screen of a stage shows room $1F, so it cannot be painted"},
        {"a room only a glitched stage shows", &glitched, replace(l1, "\"2A 2B", "\"2B 2B", "\"06\": ["),
         "level-1/level.json: rooms.06: only glitched stages show this room, and Quillborn does not paint on them"},
        {"a row of seven blocks", &standard, replace(l1, "\"25 26 27 28 29 2A 2B 2C\"", "\"25 26 27 28 29 2A 2B\"", "\"03\": ["),
         "level-1/level.json: rooms.03[2]: 7 bytes where there are 8"},
        {"one room data given twice otherwise", &shared, replace(l2, "\"rooms_from\": {\"level\": 1}", "\"rooms\": {\n    \"00\": [\n      " + Bytes6("01 01 01 01 01 01 01 01") + "\n    ]\n  }"),
         "level-2/level.json: rooms.00[0]: sets the byte at $"},
        {"a block no stage shows once the folder is in", &standard,
         [&](TLevelTextFiles& f) {
             // Stage 2 is switched from room 02 to room 00. Once the folder is in, the stages that
             // use these attribute bytes reach only block $2F.
             Replace(f, s2, "\"rooms\": \"02\"", "\"rooms\": \"00\"");
             // The attribute of block 3C is changed, anchored after "3C": {. That change is
             // refused because, after the first replace, no stage shows or offers that block.
             Replace(f, s2, "\"attr\": \"52\"", "\"attr\": \"53\"", "\"3C\": {");
         },
         "level-1/stage-2.json: blocks.3C: no stage that uses its attribute bytes shows or offers block $3C once the folder is in (they reach $2F)"},
        {"level blocks where every stage has its own", &standard, replace(l2, "\"max_tiles\": \"40\"", "\"max_tiles\": \"40\", \"blocks\": {}"),
         "level-2/level.json: blocks: no stage of this level takes its blocks from a table of the level's own"},
        {"blocks for a stage without a table", &bare, replace(s1, "\"objects\"", "\"blocks\": {}, \"objects\""),
         "level-1/stage-1.json: blocks: this stage has no block table: the data file gives it no TSA or attribute table"},
        {"another max_tiles", &standard, replace(l1, "\"max_tiles\": \"40\"", "\"max_tiles\": \"41\""),
         "level-1/level.json: max_tiles: $41 differs from the data file's MaxTiles ($40): an import does not change the data file"},
        {"both parts of a block table named apart and together", &standard,
         replace(l2, "\"max_tiles\": \"40\"", "\"max_tiles\": \"40\", \"blocks_from\": {\"level\": 1}, \"block_tiles_from\": {\"level\": 1}"),
         "level-2/level.json: block_tiles_from: give either blocks_from (both parts of the block table) or block_tiles_from, not both"},
        {"the tiles of another table named", &standard, replace("level-2/stage-3.json", "\"blocks\": {", "\"block_tiles_from\": {\"level\": 1}, \"blocks\": {"),
         "level-2/stage-3.json: block_tiles_from: level 1 uses another table of block tiles than this stage"},
        // Solidity and the world map.
        {"a solidity table not up to FF", &standard, replace(l1, "\"FF 02\"", "\"FE 02\""), "level-1/level.json: solidity.0D[2]: the last entry must be up to FF"},
        {"a solidity table of another length", &standard, replace(l1, "\"1F 00\", ", ""),
         "level-1/level.json: solidity.0D: 2 entries where the table has 3: a solidity table keeps its length"},
        {"a page without solidity", &standard, replace(l1, "\"solidity\": {\n", "\"solidity\": {\n    \"05\": [],\n"), "level-1/level.json: solidity.05: page $05 has no solidity table"},
        {"the world map's size", &standard, replace(l1, "\"width\": 2", "\"width\": 3", "\"world\""),
         "level-1/level.json: world.width: 3 differs from the ROM's 2: Quillborn shows world maps but does not edit them"},
        {"the world map's screens", &standard, replace(l1, "\"screens\": \"00 01", "\"screens\": \"00 02", "\"world\""),
         "level-1/level.json: world.screens[1]: $02 differs from the ROM's $01: Quillborn shows world maps but does not edit them"},
        {"the world map's rooms", &standard, replace(l1, "\"00 01", "\"00 02", "\"pattern_page\""),
         "level-1/level.json: world.rooms.00[0]: differs from the ROM: Quillborn shows world maps but does not edit them"},
        {"a world map the level lacks", &standard, replace(l2, "\"max_tiles\": \"40\"", "\"max_tiles\": \"40\", \"world\": {}"), "level-2/level.json: world: this level has no world map"},
        // Pattern pages.
        {"not a PNG", &standard, [](TLevelTextFiles& f) { SetFileText(f, "chr/page-0D.png", "GIF89a"); }, "chr/page-0D.png: not a PNG file"},
        {"a page of the wrong size", &standard, [](TLevelTextFiles& f) { f["chr/page-0D.png"] = GreyPNG(64, 64); },
         "chr/page-0D.png: the picture is 64x64; a pattern page is 128x128"},
        {"tiles of a page no stage shows", &standard,
         [&](TLevelTextFiles& f) {
             // Stage 2 moves its background from page 0E to 0D, so no stage has page 0E as its
             // background any more.
             Replace(f, s2, "\"bg_page\": \"0E\"", "\"bg_page\": \"0D\"");
             // A picture for page 0E is then given, copied from page 0D's. Tiles are edited only
             // on a background page, so it is refused.
             f["chr/page-0E.png"] = f.at("chr/page-0D.png");
         },
         "chr/page-0E.png: no stage has page $0E as its background, and tiles are edited on a stage's background page"},
        {"solidity of a page no stage shows", &standard,
         [&](TLevelTextFiles& f) {
             // The same move away from page 0E as in the case above.
             Replace(f, s2, "\"bg_page\": \"0E\"", "\"bg_page\": \"0D\"");
             // The change to page 0E's solidity entry is what gets refused once no stage shows
             // that page.
             Replace(f, l1, "\"7F 0E\"", "\"7F 0F\"");
         },
         "level-1/level.json: solidity.0E[1]: no stage has page $0E as its background"},
        {"a colour that is no grey of ours", &standard, [](TLevelTextFiles& f) { f["chr/page-0D.png"] = GreyPNG(128, 128, 3, 5); },
         "chr/page-0D.png: pixel (3, 5) is #121212, none of the four greys #000000, #555555, #AAAAAA and #FFFFFF"},
    };
    // Every case starts from its own export and its own opened ROM, so no case sees another's
    // edit.
    for (const Refusal& c : cases) {
        // Failures then name the case, since one loop runs them all.
        SCOPED_TRACE(c.name);
        TLevelTextFiles files = c.game->Export();
        c.edit(files);
        // The snapshots are taken after opening and before importing. The checks after the try
        // therefore catch a change made part-way through an import that then threw.
        auto rom = c.game->Open();
        const std::vector<uint8_t> image = rom->Image().Data();
        const TObjectState objects = rom->CaptureObjects();
        try {
            ImportLevelText(*rom, files);
            // Reached only if the import returned normally. The checks below still run, so a
            // silent partial change is reported as well.
            ADD_FAILURE() << "imported";
        } catch (const EditorError& e) {
            // The full message is printed on mismatch, because only its first c.message.size()
            // characters are compared.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message.size()), c.message) << e.what();
        }
        // A refused import leaves the image's bytes and the captured enemies and objects exactly
        // as they were.
        EXPECT_EQ(rom->Image().Data(), image);
        EXPECT_EQ(rom->CaptureObjects(), objects);
    }
}

// ---------------------------------------------------------------- JSON

TEST(Json, MalformedTextSaysWhereWithLineAndColumn) {
    // line and column are 1-based. what is the text that follows "line L, column C: " in the
    // message.
    struct Case {
        const char* text;
        int line, column;
        const char* what;
    };
    const Case cases[] = {
        {"", 1, 1, "expected a value, found the end of the file"},
        {"{\"a\": 1,\n}", 2, 1, "a ',' before '}'"},
        {"[1, 2,]", 1, 7, "a ',' before ']'"},
        {"{\"a\" 1}", 1, 6, "expected ':' after the key, found '1'"},
        {"{\n  \"a\": 1\n  \"b\": 2\n}", 3, 3, "expected ',' or '}' after an object member, found '\"'"},
        {"{\"a\": 1, \"a\": 2}", 1, 10, "the key \"a\" appears twice"},
        {"[01]", 1, 2, "a number with a leading zero"},
        {"[1e3]", 1, 2, "only whole numbers are used here"},
        {"[2147483648]", 1, 2, "a number too large"},
        {"[\"tab\there\"]", 1, 6, "a control character inside a string"},
        {"[\"\\x\"]", 1, 4, "an unknown escape '\\x'"},
        {"[\"open", 1, 7, "a string without its closing '\"'"},
        {"{} {}", 1, 4, "unexpected text after the end of the document"},
        {"// note\n{}", 1, 1, "expected a value, found '/'"},
        {"[tru]", 1, 2, "expected a value, found 't'"},
        {"\x01", 1, 1, "expected a value, found byte $01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            // Every case must throw a TJsonError. Returning counts as a failure, and the loop
            // moves on.
            ParseJson(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const TJsonError& e) {
            // The error carries the position as separate fields as well as in its message.
            EXPECT_EQ(e.Line, c.line);
            EXPECT_EQ(e.Column, c.column);
            // The message begins "line L, column C: " followed by the description.
            const std::string expected = "line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": " + c.what;
            EXPECT_EQ(std::string(e.what()).substr(0, expected.size()), expected) << e.what();
        }
    }
    // Nesting without end is refused before it exhausts the stack.
    EXPECT_THROW(ParseJson(std::string(100000, '[')), TJsonError);
}

// Writes one document holding each kind of value and compares the text character for character. It
// then parses that text back and checks values and positions.
TEST(Json, ValuesReadBackAsWritten) {
    // Members are written in the order they were set, as the expected text shows: n, s, b, z, row,
    // rows, empty.
    TJson doc = TJson::Object();
    doc.Set("n", TJson::Int(-16));
    doc.Set("s", TJson::String("quote \" backslash \\ line\n tab\t bell\x07 caf\xC3\xA9"));
    doc.Set("b", TJson::Bool(true));
    // A default-constructed TJson is written as null.
    doc.Set("z", TJson());
    TJson row = TJson::Array();
    row.Add(TJson::Int(1));
    row.Add(TJson::Int(2));
    // Inline() on the moved array makes it write on one line, as [1, 2]. The array "rows" is not
    // inline, so it puts each item on its own line indented two more spaces, while the inline
    // object inside it stays {"x": 3}.
    doc.Set("row", std::move(row).Inline());
    TJson rows = TJson::Array();
    rows.Add(TJson::String("00 1A"));
    TJson one = TJson::Object();
    one.Set("x", TJson::Int(3));
    rows.Add(std::move(one).Inline());
    doc.Set("rows", std::move(rows));
    // An empty array is written as [] even without Inline().
    doc.Set("empty", TJson::Array());
    // The written text ends with a newline after the closing brace.
    const std::string text = WriteJson(doc);
    EXPECT_EQ(text,
              "{\n  \"n\": -16,\n  \"s\": \"quote \\\" backslash \\\\ line\\n tab\\t bell\\u0007 caf\xC3\xA9\",\n  \"b\": true,\n  \"z\": null,\n"
              "  \"row\": [1, 2],\n  \"rows\": [\n    \"00 1A\",\n    {\"x\": 3}\n  ],\n  \"empty\": []\n}\n");
    const TJson back = ParseJson(text);
    EXPECT_EQ(back.Find("s")->StringValue(), doc.Find("s")->StringValue());
    EXPECT_EQ(back.Find("n")->IntValue(), -16);
    EXPECT_EQ(back.Find("rows")->Items()[1].Find("x")->IntValue(), 3);
    EXPECT_EQ(back.Find("rows")->Items()[1].Line, 9);
    EXPECT_EQ(back.Find("rows")->Items()[1].Column, 5);
    EXPECT_EQ(ParseJson("\xEF\xBB\xBF[\"\\u00e9\\ud83d\\ude00\"]").Items()[0].StringValue(), "\xC3\xA9\xF0\x9F\x98\x80");
    // A high surrogate with no low one after it is refused.
    EXPECT_THROW(ParseJson("[\"\\ud83d\"]"), TJsonError);
}
