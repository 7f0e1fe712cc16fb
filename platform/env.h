// Environment variables.
#pragma once

namespace plat {

// The value of the variable, or nullptr when it is not defined. An empty
// value is defined.
const char* get_env(const char* name);

}  // namespace plat
