// The pseudo-terminal that stands for the serial cable: we keep the master
// end; the computer side opens the far end by its path.
#pragma once
#include <string>

struct Pty {
  int master = -1;
  std::string far_end;  // path of the slave device, e.g. /dev/pts/3
};

// Opens a new pseudo-terminal whose line starts raw at `baud`.
bool open_pty(Pty& pty, int baud, std::string& error);
void close_pty(Pty& pty);

// Drops what we sent that the far end never read, so the next program that
// opens the line does not find the last one's leftovers.
void discard_unread_output(const Pty& pty);

// Waits until the far end has read everything we sent, or timeout_ms have
// passed: what is still unread when the master closes is lost to it.
void wait_until_read(const Pty& pty, int timeout_ms);

// Makes `link` a symbolic link to `target`; an old symbolic link there is
// replaced, anything else is left alone and refused.
bool make_link(const std::string& link, const std::string& target, std::string& error);
// Removes `link` if it still points at `target`.
void remove_link(const std::string& link, const std::string& target);
