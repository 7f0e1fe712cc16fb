// The keyboard poll of a tool at work on a port: ESC ends the work.
#pragma once

// True when a key was waiting and it was ESC; any other waiting key is read
// and thrown away.
bool escape_pressed();
