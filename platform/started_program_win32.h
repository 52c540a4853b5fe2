#ifndef PLUMO_PLATFORM_STARTED_PROGRAM_WIN32_H_
#define PLUMO_PLATFORM_STARTED_PROGRAM_WIN32_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace plumo {

// Platform::StartOnItsOwn on Windows: a detached process in a process group of its own,
// with no standard handles and no handle of this process inherited.
std::unique_ptr<StartedProgram> StartWin32ProgramOnItsOwn(const std::string& program,
                                                          const std::vector<std::string>& arguments,
                                                          int* code);

// Platform::ProgramOnPath on Windows: `name`.exe in the folders of PATH alone, not the
// working directory's or the system's others.
std::optional<std::string> FindOnPathVariable(const std::string& name);

}  // namespace plumo

#endif  // PLUMO_PLATFORM_STARTED_PROGRAM_WIN32_H_
