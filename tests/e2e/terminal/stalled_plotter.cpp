#include "tests/e2e/terminal/stalled_plotter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int PLOTTER_BUFFER = 4096;

}  // namespace

StalledPlotter::StalledPlotter(const TempDir& dir) {
  std::string fifo = dir.file("plotter.fifo");
  if (mkfifo(fifo.c_str(), 0600) != 0) return;
  reader_ = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  if (reader_ >= 0 && fcntl(reader_, F_SETPIPE_SZ, PLOTTER_BUFFER) >= 0) path_ = fifo;
}

StalledPlotter::~StalledPlotter() {
  if (reader_ >= 0) close(reader_);
}
