#ifndef PLUMO_PLATFORM_PROGRAM_FOLDER_H_
#define PLUMO_PLATFORM_PROGRAM_FOLDER_H_

#include <optional>
#include <string>

namespace plumo {

// The folder that holds this process's program file, without a separator at its end;
// nullopt when the system does not tell. For the files installed beside the programs.
std::optional<std::string> ProgramFolder();

}  // namespace plumo

#endif  // PLUMO_PLATFORM_PROGRAM_FOLDER_H_
