#pragma once
// Console-variable files: the installation's "config.cfg" and the saved settings "config.sta",
// read through the mounted file system and written into the settings folder.
#include <cstdint>
#include <string>

namespace app {

// Reads the file of that name through the file system (nothing when it is not there); a NUL in it
// is told once and read past.
void loadConfig(const std::string& fileName);
// Writes the variables carrying a flag of `flagMask` into `folder`/`fileName`; false (logged) when
// the file could not be written.
[[nodiscard]] bool saveConfig(const std::string& folder, const std::string& fileName, uint32_t flagMask);

}  // namespace app
