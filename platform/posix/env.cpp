#include <cstdlib>

#include "platform/env.h"

namespace plat {

const char* get_env(const char* name) { return std::getenv(name); }

}  // namespace plat
