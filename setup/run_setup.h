// The interactive program: main menu, one group's questions, save, and
// round again until the user presses ESC.
#pragma once

[[noreturn]] void run_setup();
