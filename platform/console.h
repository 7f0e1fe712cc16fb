// The screen of the interactive program.
#pragma once

namespace plat {

void clear_screen();
void put_char(char c);

}  // namespace plat
