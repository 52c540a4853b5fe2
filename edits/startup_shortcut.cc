/*
 * Builds the Windows shortcut that starts a store's watcher and recognizes such a shortcut again.
 * Both directions use the same argument string, so a change to its form also stops shortcuts made
 * earlier from being recognized by it. Recognition looks at the target's file name first and then
 * accepts either of two forms of arguments.
 */
#include "edits/startup_shortcut.h"

#include <algorithm>
#include <string_view>

#include "store/path.h"

namespace plumo {

namespace {

constexpr std::string_view kInstallersArguments = "--watch";

// Folds only A-Z, so other letters must match byte for byte; texts of different length are
// unequal.
bool SameWithoutCase(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    return lower(x) == lower(y);
  });
}

// A path without a separator is the name itself; one that ends in a separator gives an empty name.
std::string_view FileNameOf(std::string_view path, char separator) {
  const size_t last = path.find_last_of(PathSeparators(separator));
  return last == std::string_view::npos ? path : path.substr(last + 1);
}

bool StartsPlumo(const Shortcut& shortcut, char separator) {
  std::string_view name = FileNameOf(shortcut.target, separator);
  return SameWithoutCase(name, "plumo.exe") || SameWithoutCase(name, "plumo");
}

}  // namespace

std::optional<std::string> WatcherShortcutArguments(const std::string& store) {
  const bool unsafe =
      store.empty() || store.back() == '\\' || std::any_of(store.begin(), store.end(), [](char c) {
        // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 names, would be
        // negative and count as control characters.
        return c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
      });
  if (unsafe) return std::nullopt;
  return std::string(kInstallersArguments) + " --store \"" + store + "\"";
}

std::optional<Shortcut> WatcherShortcut(const std::string& plumo, const std::string& store,
                                        char separator) {
  std::optional<std::string> arguments = WatcherShortcutArguments(store);
  if (!arguments) return std::nullopt;
  return Shortcut{plumo, *arguments, DirectoryOf(store, separator),
                  "Starts Plumo's watcher of " + store};
}

bool ShortcutWatches(const Shortcut& shortcut, const std::string& store, char separator) {
  if (!StartsPlumo(shortcut, separator)) return false;
  // A store whose path cannot be quoted skips this form but may still match the one below.
  if (std::optional<std::string> arguments = WatcherShortcutArguments(store);
      arguments && SameWithoutCase(shortcut.arguments, *arguments)) {
    return true;
  }
  // Here the store is implied by the working folder, so an empty folder says nothing and is no
  // match. The arguments must be exactly `--watch`, while the path is compared without case.
  return shortcut.arguments == kInstallersArguments && !shortcut.working_folder.empty() &&
         SameWithoutCase(JoinPath(shortcut.working_folder, kStoreName, separator), store);
}

}  // namespace plumo
