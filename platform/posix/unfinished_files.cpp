// The unfinished files a signal removes. The handler touches nothing but
// this table, whose entries are complete before they are marked in use.
#include "platform/posix/posix_backend.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>

#include "platform/files.h"

namespace {

// One output and one settings save are the most a program has at once.
constexpr int MAX_UNFINISHED = 4;

struct Note {
  volatile sig_atomic_t in_use = 0;
  plat::posix::ReplacePath path{};
};
std::array<Note, MAX_UNFINISHED> notes;

bool guarded = false;

// Every signal that ends the program removes the unfinished files first; a
// write past the file-size limit fails, and is reported, instead of ending
// the program with the unfinished file left behind.
void guard_once() {
  if (guarded) return;
  guarded = true;
  std::signal(SIGXFSZ, SIG_IGN);
  plat::posix::run_on_fatal_signal(plat::posix::remove_unfinished_files);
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

namespace plat {

bool is_new_file(const char* path) {
  for (const Note& note : notes)
    if (note.in_use && same_file(path, note.path.data())) return true;
  return false;
}

}  // namespace plat
