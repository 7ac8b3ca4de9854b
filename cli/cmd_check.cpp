// check: what the data file leads to in the ROM, one finding a line.

#include "cli/console.h"

#include "cli/commands.h"
#include "model/classes_romdata.h"
#include "model/check.h"

int CmdCheck(const TCliArgs& args) {
    auto rom = args.OpenModel(args.Positional(1, "ROM"));
    const std::vector<TFinding> findings = CheckOpenedROM(*rom);
    for (const TFinding& f : findings) Out << FormatFinding(f) << "\n";
    const int faults = FaultCount(findings), notes = static_cast<int>(findings.size()) - faults;
    Out << faults << (faults == 1 ? " fault, " : " faults, ") << notes << (notes == 1 ? " note" : " notes") << "\n";
    return faults > 0 ? 1 : 0;
}
