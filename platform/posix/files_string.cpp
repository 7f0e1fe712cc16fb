// The stream a text in memory is held in: an unnamed file.
#include <cstdio>

#include "platform/shared/backend.h"

namespace plat {

std::FILE* open_temporary_stream() { return std::tmpfile(); }

}  // namespace plat
