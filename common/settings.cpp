// The settings lookup: finds the first piece of the file that holds the key
// and splits what follows its first "=" into value slots.
#include "common/settings.h"

#include <cstring>

#include "common/text_lines.h"
#include "platform/env.h"
#include "platform/files.h"

namespace {

bool copied_into_field(char c) { return c >= ' ' && c <= '~' && c != ','; }

struct FileCloser {
  plat::TextFile* file;
  ~FileCloser() { plat::text_close(file); }
};

}  // namespace

const char* settings_path() {
  const char* path = plat::get_env(SETTINGS_ENV);
  return path ? path : DEFAULT_SETTINGS_FILE;
}

int16_t get_setting(const char* key, SettingSlots& slots, int min_fields, int max_fields) {
  for (auto& slot : slots) slot[0] = '\0';

  const char* path = settings_path();
  // A path longer than the suite's paths is refused rather than cut.
  if (std::strlen(path) > SETTINGS_PIECE) return SETTING_NO_FILE;
  plat::TextFile* file = plat::text_open_read(path);
  if (!file) return SETTING_NO_FILE;
  FileCloser closer{file};

  char piece[SETTINGS_PIECE + 1];
  bool found = false;
  while (read_piece(file, piece, sizeof piece)) {
    if (std::strstr(piece, key)) {
      found = true;
      break;
    }
  }
  if (!found) return SETTING_NO_KEY;

  const char* cursor = std::strchr(piece, '=') + 1;
  if (*cursor == '\0') return SETTING_EMPTY;

  int count = 0;
  bool field_too_long = false;
  if (max_fields > static_cast<int>(SETTING_SLOTS)) max_fields = static_cast<int>(SETTING_SLOTS);
  while (*cursor != '\0' && count < max_fields) {
    char field[SETTINGS_PIECE + 1];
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
      field_too_long = true;
      continue;
    }
    std::memcpy(slot.data(), field, length + 1);
  }
  if (field_too_long || count < min_fields) return SETTING_TOO_FEW;
  return SETTING_OK;
}
