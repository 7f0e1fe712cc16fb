// A FIFO with a reader, for a test whose program writes into it as into a
// plotter or a pipe: read in a thread of its own until the test stops it.
#pragma once
#include <atomic>
#include <string>
#include <thread>

class FifoReader {
 public:
  // Makes the FIFO at path and starts reading it; ok() tells whether both worked.
  explicit FifoReader(const std::string& path);
  ~FifoReader();
  FifoReader(const FifoReader&) = delete;
  FifoReader& operator=(const FifoReader&) = delete;

  bool ok() const { return fd_ >= 0; }
  // Reads what is still waiting, stops, and gives everything received.
  std::string stop();

 private:
  int fd_ = -1;
  std::atomic<bool> done_ = false;
  std::string received_;
  std::thread reader_;
};
