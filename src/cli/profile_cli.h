// `stickwise profile …`: the profile reader and writer on the command line,
// for power users and for checks.
//
//   read FILE        prints the profile as DeviceDiff JSON (see ToJson in
//                    data/profile_format.h); the device name comes from the
//                    file name, as when the program loads a profile. Bytes
//                    that are not UTF-8 print as U+FFFD.
//   write            reads one DeviceDiff JSON object on `in` (the output of
//                    `read`; deviceName is not needed, entries and
//                    otherBlocks are written) and prints the profile text.
//   roundtrip FILE   reads the profile and prints it written again; for a
//                    profile the simulator wrote, the same bytes.
//
// `args` are the words after "profile". Output goes to `out` (JSON with a
// final line feed; profile text exactly as it would be saved, without one).
// Answers 0 on success; on bad input (unknown subcommand, wrong arguments,
// an unreadable file, JSON that is not a profile) writes one line to `err`
// and answers 2. A file from which no binding could be read is printed all
// the same (the reader never fails), with one line saying so on `err`.
// A damaged profile, one that stops before its end, answers 2 with one line
// on `err` ("<path>: ends early at line N — the file may be damaged"), and
// `out` still carries what could be read: the JSON (with endsEarlyAtLine)
// or the whole profile written from it, for whoever wants to rescue it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "base/result.h"

namespace stickwise {

// The text of the profile file named on a command line (ReadProfileFile).
// Failure: "cannot read <path>: it is a folder", "cannot read <path>: <the
// system's description>", "<path> is not a regular file", or "<path> is
// larger than 16 MB, too large to be a profile".
Result<std::string> ReadProfileArgument(const std::string& path);

int ProfileCli(const std::vector<std::string>& args, std::istream& in,
               std::ostream& out, std::ostream& err);

}  // namespace stickwise
