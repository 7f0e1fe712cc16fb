// A plotter that takes a page of the plot and then no more, so that
// plotwave -p waits on it until it is stopped: a FIFO whose buffer is cut
// down to one page, held open for reading and never read.
#pragma once
#include <string>

#include "tests/support/temp_dir.h"

class StalledPlotter {
 public:
  explicit StalledPlotter(const TempDir& dir);
  ~StalledPlotter();
  StalledPlotter(const StalledPlotter&) = delete;
  StalledPlotter& operator=(const StalledPlotter&) = delete;

  // What UTILLPT1 names; empty when the FIFO could not be made.
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int reader_ = -1;
};
