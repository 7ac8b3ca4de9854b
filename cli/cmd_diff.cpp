// diff: what NEW changes against OLD in the game's own terms, as text, JSON or pictures. patch apply
// --dry-run prints the same for a patch.

#include <filesystem>
#include "cli/console.h"

#include "cli/commands.h"
#include "diff/diff.h"
#include "diff/diff_pictures.h"
#include "diff/diff_report.h"
#include "diff/diff_sources.h"
#include "files/detect.h"
#include "model/classes_romdata.h"
#include "rom/Errors.h"
#include "rom/FileIO.h"

namespace {

// This is printed after the message of any usage error, before the exit code 2.
const char* const DiffUsage =
    "usage: quillborn-cli diff OLD NEW [--data FILE] [--rom ROM] [--level N [--stage M]] [--json] [--png DIR [--zoom N]]\n";

// Without --data both ROMs must pair with one data file: two that detection tells apart are two games.
void CheckSameGame(const TCliArgs& args, const TDiffSources& sources, const TDiffSides& sides) {
    // An explicit --data, or either side not being a plain ROM, skips the check.
    if (args.Has("--data") || sources.Old.Kind != TDiffInputKind::ROM || sources.New.Kind != TDiffInputKind::ROM) return;
    const TDataFolders data = args.Data();
    std::error_code ec;
    bool listed = false;
    for (const std::string& folder : data.Folders) listed = listed || std::filesystem::exists(folder + "/data.dat", ec);
    // Without a data.dat in any folder, detection has nothing to work from, so the check passes.
    if (!listed) return;
    const std::string a = DetectDataFile(sides.Before->Image(), data), b = DetectDataFile(sides.After->Image(), data);
    // An empty detection on either side counts as unknown, not as different, so only two distinct
    // names refuse the pair.
    if (!a.empty() && !b.empty() && a != b)
        throw EditorError("OLD and NEW are different games or versions: OLD pairs with the data file \"" + a + "\", NEW with \"" + b +
                          "\"; name one with --data to compare them anyway");
}

// This turns a 1-based option into a 0-based index. An option missing its number reads as 0 and is
// refused. Example: with 3 levels, --level 2 gives 1, and --level 4 gives "level 4 does not exist
// (there are 3)".
int Counted(const TCliArgs& args, const char* option, int count, const char* what) {
    const int n = args.Number(option, 0);
    if (n < 1 || n > count)
        throw EditorError(std::string(what) + " " + std::to_string(n) + " does not exist (there " + (count == 1 ? "is " : "are ") +
                          std::to_string(count) + ")");
    return n - 1;
}

void WritePictures(const std::string& dir, const TDiffSides& sides, const TDiffResult& result, int zoom) {
    std::error_code ec;
    // A path that exists but is not a folder is refused before any picture is made.
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_directory(dir, ec))
        throw EditorError("'" + dir + "' is not a folder; --png names the folder the pictures go into");
    std::vector<std::string> skipped;
    const std::vector<TDiffPicture> pictures = DiffPictures(*sides.Before, *sides.After, result, zoom, skipped);
    // The pictures are made before the folder, so a failure in making them leaves no new folder.
    // create_directories leaves an existing folder as it is.
    std::filesystem::create_directories(dir, ec);
    if (ec) throw EditorError("cannot make the folder '" + dir + "': " + ec.message());
    for (const TDiffPicture& p : pictures) WriteFileAtomically((std::filesystem::path(dir) / p.Name).string(), PictureToPNG(p.Picture));
    for (const std::string& s : skipped) Err << "note: no picture of " << s << "\n";
}

}  // namespace

// The option pairings are checked before any file is read. --rom passes as an empty string when it
// is absent. The data file is chosen for the base ROM the sources name. Both sides must be the
// same game and comparable before the engine runs. The level and stage scope filters the full
// result afterwards, with ranges taken from the OLD side's counts. Pictures are written before the
// text is printed. The result is true when the sides differ.
bool RunDiff(const TCliArgs& args, const std::string& oldPath, const std::string& newPath) {
    if (args.Has("--stage") && !args.Has("--level")) throw UsageError("--stage goes with --level");
    if (args.Has("--zoom") && !args.Has("--png")) throw UsageError("--zoom goes with --png");
    const int zoom = args.Number("--zoom", 1);
    const TDiffSources sources = ReadDiffSources(oldPath, newPath, args.Get("--rom").value_or(""));
    const TDiffSides sides = OpenDiffSides(sources, args.ChooseDataFile(DiffBaseROM(sources)), args.Data().ProgramData());
    CheckSameGame(args, sources, sides);
    CheckComparable(*sides.Before, *sides.After);

    TDiffEngine engine(*sides.Before, *sides.After);
    TDiffResult result = engine.Run();
    if (args.Has("--level")) {
        const int level = Counted(args, "--level", sides.Before->Levels.Count(), "level");
        // A stage of -1 keeps the whole level.
        const int stage = args.Has("--stage") ? Counted(args, "--stage", sides.Before->Levels[level].Stages.Count(), "stage") : -1;
        result = DiffInScope(result, level, stage);
    }
    if (auto dir = args.Get("--png")) WritePictures(*dir, sides, result, zoom);
    Out << (args.Has("--json") ? DiffJson(result) : DiffText(result));
    return !result.Equal();
}

int CmdDiff(const TCliArgs& args) {
    // As diff does: 0 the same, 1 different, 2 trouble, a mistake in the command line included.
    try {
        const std::string& oldPath = args.Positional(1, "OLD");
        const std::string& newPath = args.Positional(2, "NEW");
        // Position 0 is the command word, so more than three words means extra inputs.
        if (args.positional.size() > 3) throw UsageError("diff takes OLD and NEW");
        return RunDiff(args, oldPath, newPath) ? 1 : 0;
    } catch (const UsageError& e) {
        Err << "error: " << e.what() << "\n" << DiffUsage;
        return 2;
    }
}
