#include "sim/location.h"

#include <array>
#include <cctype>

namespace {

constexpr std::array<const char*, LOC_COUNT> LOCATION_NAMES = {"CH1", "CH2", "REF1", "REF2", "REF3", "REF4"};

bool same_name(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != static_cast<unsigned char>(b[i])) return false;
  return true;
}

}  // namespace

const char* location_name(int loc) { return loc >= 0 && loc < LOC_COUNT ? LOCATION_NAMES[loc] : "?"; }

int location_from_name(std::string_view name) {
  for (int loc = 0; loc < LOC_COUNT; ++loc)
    if (same_name(name, LOCATION_NAMES[loc])) return loc;
  return LOC_NONE;
}
