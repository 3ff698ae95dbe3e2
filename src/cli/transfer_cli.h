// `stickwise transfer --profile FILE FOLDER... --module ID [--seat ID]
// [--data-dir DIR] [--apply]`: copies a profile made for one aircraft onto
// another from the command line, for power users and for checks.
//
// Scans each FOLDER as an installation (in order, later folders' files
// joining and replacing earlier ones), loads the seat of module ID (its
// default seat when --seat is not given) and proposes, for every bound
// command of the profile FILE, a command of that seat, with the links of the
// built-in command map and, with --data-dir, the user's own pairings kept
// in that data folder's settings (as the window reads them; a folder
// without settings has none, and nothing is created there).
//
// Prints the proposals as a JSON array in source order, each {"sourceName",
// "isAxis", "slots", "match": {"command": {"name", "key", "isAxis"},
// "confidence", "score", "why"} or null, "alternatives": [...]}, with a
// final line feed. With --apply it prints instead the profile text the
// transfer produces when every automatic match is accepted (exactly as it
// would be saved, without a final line feed).
//
// `args` are the words after "transfer". Answers 0 on success; on bad input
// (no folder, no --profile or --module, an unknown option, a folder that
// cannot be scanned, a module or seat that is not there, a file that cannot
// be read, a profile without bindings) writes one line to `err` and
// answers 2. A damaged profile, one that stops before its end, writes
// "<FILE>: ends early at line N — the file may be damaged" to `err` and
// answers 2; the proposals of the bindings read before that line are
// printed all the same (or the line saying that none could be copied
// follows).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace stickwise {

int TransferCli(const std::vector<std::string>& args, std::ostream& out,
                std::ostream& err);

}  // namespace stickwise
