/*
 * Copies the example to the home store's path in blocks, through a file that takes its place only
 * at Commit, so that a read that fails halfway returns with no partial store there.
 */
#include "page/first_store.h"

#include <optional>

#include "platform/replacing_file.h"
#include "platform/result_codes.h"
#include "store/path.h"

namespace plumo {

int CopyExampleForFirstStart(Platform& platform, const std::string& example) {
  std::optional<std::string> here = StorePathInWorkingDirectory(platform);
  // Whatever stands at the path counts as a store, even a directory of that name, and ends the
  // call with success.
  if (here && platform.KindOf(*here) != FileSystem::Kind::kNothing) return 0;
  std::optional<std::string> home = platform.HomeStore();
  if (!home || platform.KindOf(*home) != FileSystem::Kind::kNothing) return 0;

  int code = 0;
  std::unique_ptr<File> source = platform.OpenForReading(example, &code);
  if (!source) return code;
  const size_t separator = home->rfind(platform.PathSeparator());
  if (separator != std::string::npos) {
    if (int made = platform.MakeDirectory(home->substr(0, separator))) return made;
  }
  ReplacingFile copy(platform, *home, Placement::kNewTarget);
  char buffer[16384];
  for (;;) {
    const std::ptrdiff_t read = source->Read(buffer, sizeof buffer, &code);
    if (read < 0) return code;
    if (read == 0) break;
    copy.Write(std::string_view(buffer, static_cast<size_t>(read)));
  }
  return copy.Commit();
}

}  // namespace plumo
