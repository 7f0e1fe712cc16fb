// The settings lookup: finds the first piece of the file that holds the key
// and splits what follows its first "=" into value slots; and the piece
// reader it reads the file with.
#include "settings/settings.h"

#include <cctype>
#include <cstring>

#include "platform/files.h"
#include "platform/process.h"

namespace {

bool copied_into_field(char c) { return c >= ' ' && c <= '~' && c != ','; }

struct FileCloser {
  plat::TextFile* file;
  ~FileCloser() {
    if (file) plat::text_close(file);
  }
};

// The next piece of the file with its NUL bytes dropped, as every other
// control character is: a NUL inside a value neither ends it nor hides the
// rest of the line. false at the end of the file.
bool read_settings_piece(plat::TextFile* file, char (&piece)[SETTINGS_PIECE + 1]) {
  const std::size_t length = read_piece(file, piece, sizeof piece);
  std::size_t kept = 0;
  for (std::size_t i = 0; i < length; ++i)
    if (piece[i] != '\0') piece[kept++] = piece[i];
  piece[kept] = '\0';
  return length > 0;
}

bool ends_line(const char* piece) { return std::strchr(piece, '\n') != nullptr; }

constexpr std::array<std::string_view, 2> DEVICE_KEY_HEADS = {plat::SERIAL_DEVICE_HEAD, plat::PRINTER_DEVICE_HEAD};

// A piece (or a key) that begins as a device line does: "UTILCOM1=".
bool begins_device_line(std::string_view piece) {
  for (std::string_view head : DEVICE_KEY_HEADS)
    if (piece.size() > head.size() + 1 && piece.starts_with(head) &&
        std::isdigit(static_cast<unsigned char>(piece[head.size()])) && piece[head.size() + 1] == '=')
      return true;
  return false;
}

// Reads the settings file up to the first piece that holds the key; the
// file stays open in closer, at the end of that piece. The pieces of a
// device line are passed over unless the key is a device line's own.
int16_t find_key(const char* key, char (&piece)[SETTINGS_PIECE + 1], FileCloser& closer) {
  const char* path = settings_path();
  // A path longer than the suite's paths is refused rather than cut.
  if (std::strlen(path) > SETTINGS_PIECE) return SETTING_NO_FILE;
  closer.file = plat::text_open_read(path);
  if (!closer.file) return SETTING_NO_FILE;
  const bool device_key = begins_device_line(key);
  DeviceLines lines;
  while (read_settings_piece(closer.file, piece)) {
    const bool device_line = in_device_line(lines, piece);
    if ((device_key || !device_line) && std::strstr(piece, key)) return SETTING_OK;
  }
  return SETTING_NO_KEY;
}

}  // namespace

bool in_device_line(DeviceLines& lines, std::string_view piece) {
  const bool device_line = lines.in_device_line || (lines.at_line_start && begins_device_line(piece));
  lines.at_line_start = !piece.empty() && piece.back() == '\n';
  lines.in_device_line = device_line && !lines.at_line_start;
  return device_line;
}

// Set to the empty text, the variable names no file: it stands as if it
// were not set, as DOS's "SET UTILSET=" removed it.
const char* settings_path() {
  const char* path = plat::get_env(SETTINGS_ENV);
  return path && path[0] != '\0' ? path : DEFAULT_SETTINGS_FILE;
}

int16_t get_setting(const char* key, SettingSlots& slots, int min_fields, int max_fields, SettingField* too_long) {
  for (auto& slot : slots) slot[0] = '\0';
  if (too_long) (*too_long)[0] = '\0';

  char piece[SETTINGS_PIECE + 1];
  FileCloser closer{nullptr};
  int16_t found = find_key(key, piece, closer);
  if (found != SETTING_OK) return found;

  const char* cursor = std::strchr(piece, '=') + 1;
  if (*cursor == '\0') return SETTING_EMPTY;

  int count = 0;
  bool field_too_long = false;
  if (max_fields > static_cast<int>(SETTING_SLOTS)) max_fields = static_cast<int>(SETTING_SLOTS);
  while (*cursor != '\0' && count < max_fields) {
    SettingField field;
    std::size_t length = 0;
    // The first character of a field is copied or dropped whatever it is,
    // so a comma that begins a field does not end it.
    do {
      if (copied_into_field(*cursor)) field[length++] = *cursor;
      ++cursor;
    } while (*cursor != '\0' && *cursor != ',' && *cursor != '\n');
    if (*cursor == ',' || *cursor == '\n') ++cursor;
    field[length] = '\0';

    SettingSlot& slot = slots[static_cast<std::size_t>(count++)];
    if (length > SLOT_SIZE) {
      // Cutting "COM10" to "COM1" would pick the wrong port: a field that
      // does not fit its slot leaves the slot empty and the entry incomplete.
      if (too_long && !field_too_long) *too_long = field;
      field_too_long = true;
      continue;
    }
    std::memcpy(slot.data(), field.data(), length + 1);
  }
  if (field_too_long || count < min_fields) return SETTING_TOO_FEW;
  return SETTING_OK;
}

// The value goes on past the piece that holds the key when its line does.
int16_t get_setting_line(const char* key, SettingLine& value) {
  value[0] = '\0';
  char piece[SETTINGS_PIECE + 1];
  FileCloser closer{nullptr};
  int16_t found = find_key(key, piece, closer);
  if (found != SETTING_OK) return found;

  std::size_t length = 0;
  const char* cursor = std::strchr(piece, '=') + 1;
  for (;;) {
    for (; *cursor != '\0' && length < SETTING_LINE_MAX; ++cursor)
      if (*cursor >= ' ' && *cursor <= '~') value[length++] = *cursor;
    if (length == SETTING_LINE_MAX || ends_line(piece) || !read_settings_piece(closer.file, piece)) break;
    cursor = piece;
  }
  value[length] = '\0';
  return length == 0 ? SETTING_EMPTY : SETTING_OK;
}

std::size_t read_piece(plat::TextFile* file, char* piece, std::size_t size) {
  std::size_t length = 0;
  while (length + 1 < size) {
    int c = plat::text_getc(file);
    if (c == plat::TEXT_EOF) break;
    piece[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  piece[length] = '\0';
  return length;
}
