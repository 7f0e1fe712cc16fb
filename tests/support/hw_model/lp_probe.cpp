// Drives a printer port the way the model's own tests need: opens it for
// writing without waiting, as the programs do, then takes each action in
// turn and prints one line per finding on the standard output:
//   abort ON         LPABORT with that flag: "abort 0", or "error abort ERRNO"
//   status           LPGETSTATUS: "status HEX"
//   flags            LPGETFLAGS: "flags HEX", or "error flags ERRNO"
//   write            one byte, 'x': "write N", or "error write ERRNO"
//   poll             poll for writing without waiting: "poll out" or "poll none"
//   open             a second open of the same device: "open ok" or "error open ERRNO"
//   wait MS          sleeps that long
//   hold             waits for a signal with the device open
// The first open failing prints "error open ERRNO" and ends with status 1.
//
//   hw_model_lp_probe DEVICE ACTION...
#include <fcntl.h>
#include <linux/lp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr int OPEN_FLAGS = O_WRONLY | O_NOCTTY | O_NONBLOCK;

void print_result(const char* what, int result, int value) {
  if (result < 0)
    std::printf("error %s %d\n", what, errno);
  else
    std::printf("%s %x\n", what, static_cast<unsigned>(value));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const char* device = argv[1];
  const int fd = open(device, OPEN_FLAGS);
  if (fd < 0) {
    std::printf("error open %d\n", errno);
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    const char* action = argv[i];
    if (std::strcmp(action, "abort") == 0 && i + 1 < argc) {
      print_result("abort", ioctl(fd, LPABORT, std::atoi(argv[++i])), 0);
    } else if (std::strcmp(action, "status") == 0 || std::strcmp(action, "flags") == 0) {
      int value = 0;
      const int result = ioctl(fd, action[0] == 's' ? LPGETSTATUS : LPGETFLAGS, &value);
      print_result(action, result, value);
    } else if (std::strcmp(action, "write") == 0) {
      const char byte = 'x';
      const ssize_t n = write(fd, &byte, 1);
      print_result("write", static_cast<int>(n), static_cast<int>(n));
    } else if (std::strcmp(action, "poll") == 0) {
      pollfd p{fd, POLLOUT, 0};
      const int ready = poll(&p, 1, 0);
      std::printf("poll %s\n", ready > 0 && (p.revents & POLLOUT) ? "out" : "none");
    } else if (std::strcmp(action, "open") == 0) {
      const int second = open(device, OPEN_FLAGS);
      if (second < 0) {
        std::printf("error open %d\n", errno);
      } else {
        std::printf("open ok\n");
        close(second);
      }
    } else if (std::strcmp(action, "wait") == 0 && i + 1 < argc) {
      const long ms = std::atol(argv[++i]);
      timespec span{ms / 1000, ms % 1000 * 1000000L};
      nanosleep(&span, nullptr);
    } else if (std::strcmp(action, "hold") == 0) {
      std::fflush(stdout);
      pause();
    } else {
      return 2;
    }
    std::fflush(stdout);
  }
  close(fd);
  return 0;
}
