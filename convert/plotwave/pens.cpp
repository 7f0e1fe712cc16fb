#include "settings/settings.h"
#include "convert/plotwave/plotter.h"
#include "convert/plotwave/plotwave.h"

namespace {
constexpr int PENS_MIN_FIELDS = 3;
}  // namespace

PenTable pen_table = [] {
  PenTable pens;
  pens.fill(DEFAULT_PEN);
  return pens;
}();

// Whatever the lookup found is used; every slot it left empty gives pen 1,
// so no settings file at all means all pens 1.
void plotwave_on_start() {
  SettingSlots slots;
  get_setting("PLOTPENS=", slots, PENS_MIN_FIELDS, PEN_COUNT);
  for (int i = 0; i < PEN_COUNT; ++i)
    pen_table[i] = slots[i][0] == '\0' ? DEFAULT_PEN : static_cast<int16_t>(slot_number(slots[i]));
}
