/*
 * Swaps the process's standard output handle for a read-only one and later restores it.
 */
#include <windows.h>

#include <cstdio>

#include "tests/read_only_standard_output.h"

namespace plumo {

ScopedReadOnlyStandardOutput::ScopedReadOnlyStandardOutput(const std::string& path) {
  std::fflush(stdout);
  saved_ = GetStdHandle(STD_OUTPUT_HANDLE);
  HANDLE read_only = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  active_ = read_only != INVALID_HANDLE_VALUE && SetStdHandle(STD_OUTPUT_HANDLE, read_only);
}

ScopedReadOnlyStandardOutput::~ScopedReadOnlyStandardOutput() {
  // Fetched before the restore, as no member keeps it. If the swap failed, this is the original
  // handle and must stay open.
  HANDLE read_only = GetStdHandle(STD_OUTPUT_HANDLE);
  SetStdHandle(STD_OUTPUT_HANDLE, static_cast<HANDLE>(saved_));
  if (active_) CloseHandle(read_only);
}

}  // namespace plumo
