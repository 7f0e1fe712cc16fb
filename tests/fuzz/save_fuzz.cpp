// setup's save of one entry into a settings file of arbitrary bytes, held to
// the rewrite rule: read as text (CR LF as one LF) in pieces of at most 71
// characters, a line or part of a longer one, the first piece that holds the
// key name becomes the entry, later ones are dropped, and every other piece
// stays byte for byte in its place; with no such piece the entry is added at
// the end. The pieces of a line that names a port's device (UTILCOMn=,
// UTILLPTn= at its start) are never the entry, whatever they hold. The
// entry always begins a line. A text that would not fit leaves the file as
// it was.
//
// The input is: one byte that picks the key, the entry's fields up to the
// first LF (what setup could have typed: printable characters, the entry
// line cut to 70), then the file.
#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "setup/setup.h"
#include "tests/fuzz/fuzz_target.h"
#include "tests/fuzz/text_mode.h"
#include "tests/support/fake/fake.h"

namespace {

constexpr const char* SETTINGS_FILE = "u.txt";
constexpr std::size_t ENTRY_LINE_MAX = 70;  // before the line end
constexpr std::array<std::string_view, 6> KEY_NAMES = {"PRINTER",  "GLANCECOLORS", "PLOTTER",
                                                       "PLOTPENS", "PULLWAVE",     "PUSHWAVE"};
constexpr int SAVE_FAILED_STATUS = 1;

// A line that names a port's device: UTILCOM or UTILLPT, a digit, "=".
bool opens_device_line(std::string_view piece) {
  for (std::string_view head : {std::string_view("UTILCOM"), std::string_view("UTILLPT")})
    if (piece.size() > head.size() + 1 && piece.starts_with(head) && piece[head.size()] >= '0' &&
        piece[head.size()] <= '9' && piece[head.size() + 1] == '=')
      return true;
  return false;
}

// The text's pieces, each with whether it belongs to a device line.
struct Piece {
  std::string_view text;
  bool in_device_line;
};

std::vector<Piece> pieces_of(std::string_view text) {
  std::vector<Piece> pieces;
  bool at_line_start = true;
  bool in_device_line = false;
  while (!text.empty()) {
    std::size_t length = std::min(text.size(), SAVE_PIECE);
    std::size_t line_end = text.substr(0, length).find('\n');
    if (line_end != std::string_view::npos) length = line_end + 1;
    const std::string_view piece = text.substr(0, length);
    in_device_line = in_device_line || (at_line_start && opens_device_line(piece));
    pieces.push_back({piece, in_device_line});
    at_line_start = piece.back() == '\n';
    in_device_line = in_device_line && !at_line_start;
    text.remove_prefix(length);
  }
  return pieces;
}

// The text the rule makes of the old one.
std::string rewritten(std::string_view old_text, std::string_view key_name, std::string_view entry_line) {
  std::string text;
  auto place_entry = [&] {
    if (!text.empty() && text.back() != '\n') text += '\n';
    text += entry_line;
  };
  bool matched = false;
  for (const Piece& piece : pieces_of(old_text)) {
    if (piece.in_device_line || piece.text.find(key_name) == std::string_view::npos) {
      text += piece.text;
    } else if (!matched) {
      matched = true;
      place_entry();
    }
  }
  if (!matched) place_entry();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::string_view key_name = KEY_NAMES[data[0] % KEY_NAMES.size()];
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::size_t fields_end = std::min(rest.find('\n'), rest.size());
  std::string entry_line = std::string(key_name) + "=";
  for (char c : rest.substr(0, fields_end))
    if (c >= ' ' && c <= '~' && entry_line.size() < ENTRY_LINE_MAX) entry_line += c;
  entry_line += '\n';
  const std::string before(fields_end < rest.size() ? rest.substr(fields_end + 1) : std::string_view{});

  fake::reset();
  fake::set_env("UTILSET", SETTINGS_FILE);
  fake::set_file(SETTINGS_FILE, before);
  int status = -1;
  try {
    save_setting(entry_line);
  } catch (const plat::ProcessEnd& end) {
    status = end.status;
  }

  const std::string expected = rewritten(text_as_read(before), key_name, entry_line);
  if (expected.size() > SETTINGS_TEXT_MAX) {
    require(status == SAVE_FAILED_STATUS, "a text that does not fit ends setup with status 1");
    require(fake::file(SETTINGS_FILE) == before, "a text that does not fit leaves the file as it was");
    require(!fake::out_text().empty(), "a save that is not made says so");
  } else {
    require(status == -1, "a text that fits is saved");
    require(fake::file(SETTINGS_FILE) == text_as_written(expected), "the file is the rewritten text, LF as CR LF");
    require(fake::out_text().empty(), "a save that is made prints nothing");
    // A device line's later piece may read as the entry; it is no entry.
    const std::string saved = text_as_read(fake::file(SETTINGS_FILE).value_or(""));
    int entries = 0;
    for (const Piece& piece : pieces_of(saved)) entries += !piece.in_device_line && piece.text == entry_line ? 1 : 0;
    require(entries == 1, "the entry is in the file once, outside the device lines");
  }
  require(fake::open_file_count() == 0, "the file is closed");
  return 0;
}
