// get_setting over a settings file of arbitrary bytes, with an arbitrary key
// and field counts. The input is: the fewest fields, the most fields (one
// byte each), the key up to the first NUL byte ("=" added where it does not
// end in one, as every caller's key does), then the file.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/settings.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/text_mode.h"
#include "tests/support/fake/fake.h"

namespace {

constexpr const char* SETTINGS_FILE = "u.txt";
constexpr int FIELD_COUNTS = 16;     // 0 to 15: beyond the 12 slots too
constexpr std::size_t KEY_MAX = 20;  // longer than any key of the catalogue

bool slot_holds_field_text(const SettingSlot& slot) {
  const void* end = std::memchr(slot.data(), '\0', slot.size());
  if (end == nullptr) return false;
  for (const char* c = slot.data(); c != end; ++c)
    if (*c < ' ' || *c > '~' || *c == ',') return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const int min_fields = data[0] % FIELD_COUNTS;
  const int max_fields = data[1] % FIELD_COUNTS;
  std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  std::size_t key_end = std::min(rest.find('\0'), rest.size());
  std::string key(rest.substr(0, std::min(key_end, KEY_MAX)));
  if (key.empty() || key.back() != '=') key += '=';
  const std::string bytes(key_end < rest.size() ? rest.substr(key_end + 1) : std::string_view{});

  fake::reset();
  fake::set_env(SETTINGS_ENV, SETTINGS_FILE);
  fake::set_file(SETTINGS_FILE, bytes);
  SettingSlots slots;
  for (SettingSlot& slot : slots) slot.fill('#');  // no slot is left as it was
  const int16_t result = get_setting(key.c_str(), slots, min_fields, max_fields);

  require(result == SETTING_OK || result == SETTING_NO_KEY || result == SETTING_EMPTY || result == SETTING_TOO_FEW,
          "the result is a lookup's result for a file that opens");
  const int filled = std::clamp(max_fields, 0, static_cast<int>(SETTING_SLOTS));
  for (int i = 0; i < static_cast<int>(SETTING_SLOTS); ++i) {
    const SettingSlot& slot = slots[static_cast<std::size_t>(i)];
    require(slot_holds_field_text(slot), "each slot holds at most 4 printable characters, no comma");
    if (result == SETTING_NO_KEY || result == SETTING_EMPTY || i >= filled)
      require(slot[0] == '\0', "a slot no field reached is empty");
  }
  // The lookup reads the file with its NUL bytes dropped, as if they were
  // not there.
  std::string read = text_as_read(bytes);
  read.erase(std::remove(read.begin(), read.end(), '\0'), read.end());
  if (read.find(key) == std::string::npos)
    require(result == SETTING_NO_KEY, "a key that is nowhere in the file is not found");
  require(fake::file(SETTINGS_FILE) == bytes, "the file is unchanged");
  require(fake::open_file_count() == 0, "the file is closed");
  require(fake::streams_text().empty(), "the lookup prints nothing");
  return 0;
}
