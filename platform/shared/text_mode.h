// Text mode on disk for each system's writes: LF goes out as CR LF.
#pragma once
#include <array>
#include <cstddef>
#include <string_view>

namespace plat::text_mode {

constexpr std::size_t WRITE_CHUNK = 512;

// Hands text to write_all (the system's write of a whole buffer: true when
// every byte went out) a chunk at a time; false at the first write that
// fails.
template <typename WriteAll>
bool write_text_mode(std::string_view text, WriteAll write_all) {
  // Room for a chunk that ends in CR LF past WRITE_CHUNK.
  std::array<char, WRITE_CHUNK * 2> chunk;
  std::size_t used = 0;
  for (char c : text) {
    if (c == '\n') chunk[used++] = '\r';
    chunk[used++] = c;
    if (used >= WRITE_CHUNK) {
      if (!write_all(chunk.data(), used)) return false;
      used = 0;
    }
  }
  return write_all(chunk.data(), used);
}

}  // namespace plat::text_mode
