// The unfinished files a signal removes. The handler touches nothing but
// this table, whose entries are complete before they are marked in use.
#include "platform/posix/unfinished_files.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform/posix/replace_steps.h"

namespace {

// One output and one settings save are the most a program has at once.
constexpr int MAX_UNFINISHED = 4;

struct Note {
  volatile sig_atomic_t in_use = 0;
  plat::posix::ReplacePath path{};
};
std::array<Note, MAX_UNFINISHED> notes;

// Signals that end a program by default, and that a program may receive
// while it writes a file.
constexpr std::array<int, 11> ENDING_SIGNALS = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGUSR1, SIGUSR2,
                                                SIGALRM, SIGPIPE, SIGVTALRM, SIGPROF, SIGXCPU};

bool guarded = false;

void remove_and_end(int sig) {
  plat::posix::remove_unfinished_files();
  // The handler was reset on entry and the signal is not blocked: raised
  // again, it ends the program as it would have without us.
  raise(sig);
}

// A signal that someone else handles, or that is ignored (nohup), stays
// theirs; a write past the file-size limit fails, and is reported, instead
// of ending the program with the unfinished file left behind.
void guard_once() {
  if (guarded) return;
  guarded = true;
  std::signal(SIGXFSZ, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = remove_and_end;
  action.sa_flags = SA_RESETHAND | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  for (int sig : ENDING_SIGNALS) {
    struct sigaction old {};
    if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_DFL && !(old.sa_flags & SA_SIGINFO))
      sigaction(sig, &action, nullptr);
  }
}

}  // namespace

namespace plat::posix {

int note_unfinished(const char* path) {
  guard_once();
  if (std::strlen(path) >= ReplacePath{}.size()) return -1;
  for (int i = 0; i < MAX_UNFINISHED; ++i) {
    Note& note = notes[static_cast<std::size_t>(i)];
    if (note.in_use) continue;
    std::strcpy(note.path.data(), path);
    std::atomic_signal_fence(std::memory_order_seq_cst);  // the path is whole before the handler may see it
    note.in_use = 1;
    return i;
  }
  return -1;
}

void forget_unfinished(int note) {
  if (note >= 0 && note < MAX_UNFINISHED) notes[static_cast<std::size_t>(note)].in_use = 0;
}

void remove_unfinished_files() {
  for (Note& note : notes)
    if (note.in_use) unlink(note.path.data());
}

}  // namespace plat::posix
