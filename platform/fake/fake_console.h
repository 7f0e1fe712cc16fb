// Control of the fake screen: characters go to the captured standard
// output; each clearing is recorded where it happened.
#pragma once
#include <cstddef>
#include <vector>

namespace fake {

// For every plat::clear_screen call, in order, the length the standard
// output had then.
const std::vector<std::size_t>& screen_clears();

}  // namespace fake
