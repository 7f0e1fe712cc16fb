// Standard output, error stream and process exit.
#pragma once
#include <string_view>

namespace plat {

// Banners, warnings and progress texts.
void out_write(std::string_view text);
void out_flush();

// Error messages. Standard output is flushed first, so that a log of both
// streams shows what was printed in the order it was printed.
void err_write(std::string_view text);

// Ends the program with the low 8 bits of status, by the ordinary exit path:
// open streams are flushed and closed, the terminal is restored.
[[noreturn]] void exit_process(int status);

}  // namespace plat
