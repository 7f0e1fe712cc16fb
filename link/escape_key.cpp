#include "link/escape_key.h"

#include "platform/keyboard.h"

bool escape_pressed() { return plat::key_waiting() && plat::read_key() == plat::KEY_ESC; }
