/*
 * Finds a command's number by binary search in an array built into the program, whose order is
 * checked during compilation.
 */
#include "data/global_commands.h"

#include <algorithm>

namespace stickwise {
namespace {

struct Row {
  std::string_view symbol;
  int number;
};

// Sorted by symbol in byte order (tools/global_commands.cmake).
constexpr Row kRows[] = {
#include "data/global_commands.inc"
};

static_assert(std::is_sorted(std::begin(kRows), std::end(kRows),
                             [](const Row& a, const Row& b) {
                               return a.symbol < b.symbol;
                             }),
              "the rows must be sorted for the binary search");

}  // namespace

std::optional<double> GlobalCommandNumber(std::string_view symbol) {
  const Row* it = std::lower_bound(
      std::begin(kRows), std::end(kRows), symbol,
      [](const Row& row, std::string_view s) { return row.symbol < s; });
  // The search stops at the first row not below the symbol, so an unknown symbol yields a
  // neighbour or the end.
  if (it == std::end(kRows) || it->symbol != symbol) return std::nullopt;
  return it->number;
}

}  // namespace stickwise
