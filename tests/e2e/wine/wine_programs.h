// Where the Windows build's programs are and how they run under Wine, as the
// Windows build's tests hand them to this host program.
#pragma once
#include <cstdlib>
#include <string>

// The folder of the Windows programs (Q57_WINDOWS_BIN_DIR) and the script
// that runs one under Wine (Q57_WINE_RUN); empty when not given.
inline std::string windows_bin_dir() {
  const char* value = std::getenv("Q57_WINDOWS_BIN_DIR");
  return value ? value : "";
}
inline std::string wine_runner() {
  const char* value = std::getenv("Q57_WINE_RUN");
  return value ? value : "";
}

// A host path as Wine's programs name it: on drive Z:, the host's root.
inline std::string wine_path(const std::string& host_path) {
  std::string path = "Z:" + host_path;
  for (char& c : path)
    if (c == '/') c = '\\';
  return path;
}
