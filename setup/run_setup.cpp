#include "setup/setup.h"

#include "driver/help.h"
#include "platform/process.h"
#include "platform/terminal.h"
#include "settings/settings.h"
#include "setup/menus.h"
#include "setup/questions.h"

namespace {

constexpr unsigned SAVED_PAUSE_MS = 1000;

std::size_t ask_group() {
  write_text("What utility characteristic do you want to configure?");
  write_text("\t(ESC to EXIT)\n");
  write_text("\t\t\t\t\t\t\t(CR to accept)\n");
  for (const SettingsGroup& group : SETTINGS_GROUPS) write_text(group.item_text);
  Answer item = ask_accepted({"0", "", 0, static_cast<int16_t>(SETTINGS_GROUPS.size() - 1)}, true);
  return static_cast<std::size_t>(answer_number(item.view()));
}

}  // namespace

void run_setup(std::string_view name) {
  if (!plat::keyboard_present()) {
    plat::err_write(name);
    plat::err_write(SETUP_NO_TERMINAL);
    plat::exit_process(SETUP_NO_TERMINAL_STATUS);
  }
  plat::clear_screen();
  write_text(SETUP_BANNER);
  write_text(VERSION_LINE);
  write_text("\n");
  for (;;) {
    std::size_t item = ask_group();
    const SettingsGroup& group = SETTINGS_GROUPS[item];
    SettingSlots slots;
    int16_t found = get_setting(group.key, slots, group.min_fields, group.max_fields);
    EntryLine entry;
    start_entry(entry, group.key);
    group.menu(slots, found != SETTING_OK, entry);
    end_entry(entry);

    write_text("Saving your selections...\n");
    save_setting(entry.text.view());
    plat::delay_ms(SAVED_PAUSE_MS);
    plat::clear_screen();
  }
}
