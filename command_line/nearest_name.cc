/*
 * Suggests a name for a mistyped word in two passes. NearestName first looks for one closest name
 * by EditDistance, within a limit set by the word's length. If none is that near, or several are
 * equally near, it looks for a single name that begins with the typed text.
 */
#include "command_line/nearest_name.h"

#include <algorithm>
#include <vector>

namespace plumo {

namespace {

// Optimal string alignment distance: insertions, deletions, substitutions and swaps of
// neighbours, each one edit.
size_t EditDistance(std::string_view a, std::string_view b) {
  // d[i][j] is the distance between the first i characters of a and the first j of b, so the first
  // row and column are plain insertions and deletions.
  std::vector<std::vector<size_t>> d(a.size() + 1, std::vector<size_t>(b.size() + 1));
  for (size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
      // For "lsit" and "list", i = j = 3 compares "si" with "is": d[1][1] + 1 = 1 beats the 2 of
      // two substitutions.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

}  // namespace

std::optional<std::string> NearestName(std::string_view typed, std::span<const std::string> names) {
  if (typed.empty()) return std::nullopt;
  const size_t allowed = typed.size() <= 4 ? 1 : 2;
  std::optional<std::string> nearest;
  // One past the limit, so a name has to be within the limit to be taken.
  size_t best = allowed + 1;
  bool tied = false;
  for (const std::string& name : names) {
    const size_t distance = EditDistance(typed, name);
    if (distance < best) {
      best = distance;
      nearest = name;
      // A nearer name ends a tie between farther ones.
      tied = false;
    } else if (distance == best) {
      tied = true;
    }
  }
  if (nearest && !tied) return nearest;
  std::optional<std::string> extended;
  for (const std::string& name : names) {
    if (name.size() > typed.size() && name.starts_with(typed)) {
      if (extended) return std::nullopt;
      extended = name;
    }
  }
  return extended;
}

}  // namespace plumo
