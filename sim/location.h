// The places a curve can come from: the two live channels and the four
// reference memories.
#pragma once
#include <string_view>

enum Location : int { LOC_CH1, LOC_CH2, LOC_REF1, LOC_REF2, LOC_REF3, LOC_REF4, LOC_COUNT };

constexpr int LOC_NONE = -1;
constexpr int REF_COUNT = LOC_REF4 - LOC_REF1 + 1;

inline bool is_reference(int loc) { return loc >= LOC_REF1 && loc <= LOC_REF4; }
inline int ref_index(int loc) { return loc - LOC_REF1; }

// "CH1" ... "REF4"; "?" for anything else.
const char* location_name(int loc);
// The location of a name (case-insensitive), or LOC_NONE.
int location_from_name(std::string_view name);
