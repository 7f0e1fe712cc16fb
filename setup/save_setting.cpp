#include "setup/setup.h"

#include <array>
#include <cstring>
#include <string_view>

#include "driver/paths.h"
#include "platform/files.h"
#include "platform/process.h"
#include "settings/settings.h"
#include "setup/entry_line.h"

namespace {

constexpr const char* CANT_OPEN_FILE = "Can't open file: %s\n";
constexpr const char* SAVE_PATH_TOO_LONG = "Can't save to a path of more than 59 characters: %s\n";
constexpr const char* SETTINGS_TOO_LARGE = "Settings file would exceed 511 characters, not changed: %s\n";
constexpr int SAVE_FAILED_STATUS = 1;

using SettingsText = BoundedText<SETTINGS_TEXT_MAX>;

// What a save's failure is about: the file's directory when that is not
// there (or is a file), since the new file is made in it, and else the file
// itself.
void write_failed_place(const char* path) {
  PathParts parts;
  Path dir;
  if (split_path(path, parts) && parts.dir[0] != '\0' && join_path(parts.drive.data(), parts.dir.data(), "", "", dir) &&
      !plat::is_directory(dir.data())) {
    write_text(dir.data());
  } else {
    write_text(path);
  }
}

// The path goes out whole, however long it is; a reason, where there is
// one, follows on a line of its own: "PLACE: reason".
[[noreturn]] void save_failed(std::string_view form, const char* path, const char* reason = nullptr) {
  std::size_t at = form.find("%s");
  write_text(form.substr(0, at));
  write_text(path);
  write_text(form.substr(at + 2));
  if (reason != nullptr) {
    write_failed_place(path);
    write_text(": ");
    write_text(reason);
    write_text("\n");
  }
  plat::exit_process(SAVE_FAILED_STATUS);
}

// The entry always begins a line of its own, also after a kept piece that
// has no line end (the start of a long line, or a last line without one).
bool add_entry(SettingsText& text, std::string_view entry_line) {
  if (!text.empty() && text.view().back() != '\n' && !text.append("\n")) return false;
  return text.append(entry_line);
}

// Builds the new file text; false when it would not fit.
bool build_text(const char* path, std::string_view entry_line, SettingsText& text) {
  std::string_view key_name = entry_line.substr(0, entry_line.find('='));
  plat::TextFile* file = plat::text_open_read(path);
  if (file == nullptr) return text.append(entry_line);

  bool matched = false;
  bool fits = true;
  char piece[SAVE_PIECE + 1];
  // A piece is taken by its length: a NUL byte in a line is kept like any
  // other byte, and a key name after it is still found.
  std::size_t length = 0;
  DeviceLines lines;
  while (fits && (length = read_piece(file, piece, sizeof piece)) > 0) {
    std::string_view p(piece, length);
    if (in_device_line(lines, p) || p.find(key_name) == std::string_view::npos) {
      fits = text.append(p);
    } else if (!matched) {
      matched = true;
      fits = add_entry(text, entry_line);
    }
  }
  plat::text_close(file);
  return fits && (matched || add_entry(text, entry_line));
}

}  // namespace

void save_setting(std::string_view entry_line) {
  const char* path = settings_path();
  if (std::strlen(path) > SAVE_PATH_MAX) save_failed(SAVE_PATH_TOO_LONG, path);

  // Another setup may save to the same file at the same time: the file is
  // read again and replaced under the lock, so that its save and this one
  // both stay.
  plat::HeldReplaceLock lock(plat::replace_lock(path));
  if (!lock) save_failed(CANT_OPEN_FILE, path, plat::replace_error());
  SettingsText text;
  if (!build_text(path, entry_line, text)) save_failed(SETTINGS_TOO_LARGE, path);
  if (!plat::text_replace(path, text.view())) save_failed(CANT_OPEN_FILE, path, plat::replace_error());
}
