// How each system clears its screen when the screen is its own console.
#pragma once

namespace plat::console {

// Clears the screen by the system's own means, after everything written so
// far; false when the screen cannot be cleared so, and takes the ECMA-48
// sequence instead.
bool clear_by_system();

}  // namespace plat::console
