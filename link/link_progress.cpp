// The progress line: drawn with a leading CR over what it drew before, and
// blanked with CR, blanks, CR. It never runs past the last column of an
// 80-column screen, where the terminal would wrap it and the CR would no
// longer reach its start: a long device name gives way, by its front.
#include "link/link_progress.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "platform/abrupt_end.h"
#include "platform/process.h"

namespace {

constexpr std::size_t PROGRESS_COLUMNS = 79;
constexpr std::size_t PROGRESS_TEXT_SIZE = 160;
constexpr const char* CUT_MARK = "...";
constexpr std::size_t COUNT_DIGITS = 4;
// The curve message after its ":": settings bytes, header byte, then the
// sample count (hexadecimal digits), and after the samples (two digits
// each) the trailer byte and the ";".
constexpr std::size_t SETTINGS_DIGITS = 10;
constexpr std::size_t HEADER_DIGITS = 2;
constexpr std::size_t DIGITS_PER_SAMPLE = 2;
constexpr std::size_t TRAILER_DIGITS = 2;
constexpr std::size_t END_LENGTH = 1;
constexpr char CURVE_COLON = ':';
constexpr uint64_t MS_PER_SECOND = 1000;

struct Progress {
  ProgressWatcher watcher = nullptr;
  ProgressOf counted = ProgressOf::nothing;  // what the watcher is told of
  std::array<char, NAME_SIZE> name{};
  std::array<char, plat::DEVICE_PATH_MAX + 1> device{};
  std::array<char, NAME_SIZE> rate{};
  ProgressOf what = ProgressOf::nothing;
  std::size_t command_length = 0;
  std::size_t expected = 0;  // 0: not known yet
  uint64_t begin_ms = 0;
  uint64_t drawn_ms = 0;
  std::size_t drawn_length = 0;  // 0: nothing shown
  std::size_t drawn_count = 0;   // the count the line shows
};

Progress progress;

// What a signal that ends the run writes: CR, a whole line of blanks, CR;
// while a line is shown, erase_count is its length, else 0.
std::array<char, PROGRESS_COLUMNS + 2> erase_text{};
plat::AbruptEndCount erase_count = 0;

void erase_at_abrupt_end() {
  erase_text.fill(' ');
  erase_text.front() = '\r';
  erase_text.back() = '\r';
  plat::err_write_at_abrupt_end(erase_text.data(), &erase_count);
}

template <std::size_t N>
void copy_text(std::array<char, N>& to, const char* from) {
  std::snprintf(to.data(), N, "%s", from);
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the whole curve message, once its sample count is in.
std::size_t expected_reply(const ReplyBuffer& reply, std::size_t length) {
  std::size_t colon = 0;
  while (colon < length && reply[colon] != CURVE_COLON) ++colon;
  const std::size_t count_at = colon + 1 + SETTINGS_DIGITS + HEADER_DIGITS;
  if (count_at + COUNT_DIGITS > length) return 0;
  std::size_t count = 0;
  for (std::size_t i = 0; i < COUNT_DIGITS; ++i) {
    int digit = hex_value(reply[count_at + i]);
    if (digit < 0) return 0;
    count = count * 16 + static_cast<std::size_t>(digit);
  }
  const std::size_t whole = count_at + COUNT_DIGITS + DIGITS_PER_SAMPLE * count + TRAILER_DIGITS + END_LENGTH;
  return whole < MAX_REPLY ? whole : MAX_REPLY;
}

// The device as far as it fits in room columns: its end, after CUT_MARK.
std::string_view fitted_device(std::size_t room) {
  std::string_view device(progress.device.data());
  if (device.size() <= room) return device;
  const std::size_t mark = std::string_view(CUT_MARK).size();
  return room > mark ? device.substr(device.size() - (room - mark)) : std::string_view{};
}

void draw(std::size_t done, uint64_t now) {
  std::array<char, PROGRESS_TEXT_SIZE> counts{};
  if (progress.expected == 0) {
    std::snprintf(counts.data(), counts.size(), " %s baud: %zu characters", progress.rate.data(), done);
  } else {
    const std::size_t expected = done > progress.expected ? done : progress.expected;
    const uint64_t elapsed = now - progress.begin_ms;
    const uint64_t left_ms = done == 0 ? 0 : elapsed * (expected - done) / done;
    const unsigned long long left_s = (left_ms + MS_PER_SECOND - 1) / MS_PER_SECOND;
    std::snprintf(counts.data(), counts.size(), " %s baud: %zu of %zu characters, %llu s left", progress.rate.data(),
                  done, expected, left_s);
  }
  const std::size_t fixed = std::string_view(progress.name.data()).size() + 1 + std::string_view(counts.data()).size();
  const std::string_view device = fitted_device(PROGRESS_COLUMNS > fixed ? PROGRESS_COLUMNS - fixed : 0);
  const bool cut = device.size() < std::string_view(progress.device.data()).size();
  std::array<char, PROGRESS_TEXT_SIZE> text{};
  int n = std::snprintf(text.data(), text.size(), "\r%s%s%s%.*s%s", progress.name.data(), device.empty() ? "" : " ",
                        cut && !device.empty() ? CUT_MARK : "", static_cast<int>(device.size()), device.data(),
                        counts.data());
  if (n <= 1) return;
  std::size_t length = static_cast<std::size_t>(n) < text.size() ? static_cast<std::size_t>(n) : text.size() - 1;
  if (length > PROGRESS_COLUMNS + 1) length = PROGRESS_COLUMNS + 1;
  // Blanks over what a longer line before left behind.
  const std::size_t shown = length - 1;
  while (length < progress.drawn_length + 1 && length + 1 < text.size()) text[length++] = ' ';
  plat::err_write({text.data(), length});
  erase_count = static_cast<std::sig_atomic_t>(erase_text.size());
  progress.drawn_length = shown > progress.drawn_length ? shown : progress.drawn_length;
  progress.drawn_ms = now;
  progress.drawn_count = done;
}

}  // namespace

void progress_port(const char* name, const char* device, const char* rate) {
  copy_text(progress.name, name);
  copy_text(progress.device, device);
  copy_text(progress.rate, rate);
}

void progress_watch(ProgressWatcher watcher) { progress.watcher = watcher; }

void progress_begin(ProgressOf what, std::size_t command_length) {
  progress.counted = what;
  const bool line_shown = progress.watcher == nullptr && plat::err_is_terminal();
  progress.what = what != ProgressOf::nothing && line_shown ? what : ProgressOf::nothing;
  if (progress.what != ProgressOf::nothing) erase_at_abrupt_end();
  progress.command_length = command_length;
  progress.expected = what == ProgressOf::command ? command_length : 0;
  progress.begin_ms = plat::monotonic_ms();
  progress.drawn_ms = progress.begin_ms;
  progress.drawn_length = 0;
  progress.drawn_count = 0;
}

namespace {

// The watcher's count moves as the line's would, but at every character.
void tell_watcher(std::size_t sent, const ReplyBuffer& reply, std::size_t reply_length) {
  const std::size_t done = progress.counted == ProgressOf::command ? sent : reply_length;
  if (done == progress.drawn_count) return;
  if (progress.counted == ProgressOf::reply && progress.expected == 0)
    progress.expected = expected_reply(reply, reply_length);
  progress.drawn_count = done;
  progress.watcher(done, progress.expected);
}

}  // namespace

void progress_update(std::size_t sent, const ReplyBuffer& reply, std::size_t reply_length) {
  if (progress.watcher && progress.counted != ProgressOf::nothing) {
    tell_watcher(sent, reply, reply_length);
    return;
  }
  if (progress.what == ProgressOf::nothing) return;
  // Only the side the line counts moves it: the query going out before a
  // reply, or an answer to a store, leaves it as it is.
  const std::size_t done = progress.what == ProgressOf::command ? sent : reply_length;
  if (done == progress.drawn_count) return;
  // The first line too waits a period: an exchange over within it shows
  // nothing, and a reply has its sample count in by then.
  const uint64_t now = plat::monotonic_ms();
  if (now - progress.drawn_ms < PROGRESS_PERIOD_MS) return;
  if (progress.what == ProgressOf::reply && progress.expected == 0)
    progress.expected = expected_reply(reply, reply_length);
  draw(done, now);
}

void progress_end() {
  erase_count = 0;
  if (progress.drawn_length > 0) {
    std::array<char, PROGRESS_TEXT_SIZE + 2> blank{};
    std::size_t length = 0;
    blank[length++] = '\r';
    for (std::size_t i = 0; i < progress.drawn_length && length + 1 < blank.size(); ++i) blank[length++] = ' ';
    blank[length++] = '\r';
    plat::err_write({blank.data(), length});
  }
  progress.what = ProgressOf::nothing;
  progress.drawn_length = 0;
}
