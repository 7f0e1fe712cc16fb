#include "tests/unit/docs/man_pages.h"

#include <algorithm>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string_view>

#include "tests/support/temp_dir.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// mdoc escapes that the pages use inside message texts.
std::string unescape(const std::string& text) {
  constexpr std::string_view NOTHING = "\\&";
  constexpr std::string_view DOUBLE_QUOTE = "\\(dq";
  std::string plain;
  for (std::size_t i = 0; i < text.size();) {
    const std::string_view rest = std::string_view(text).substr(i);
    if (rest.starts_with(NOTHING)) {
      i += NOTHING.size();
    } else if (rest.starts_with(DOUBLE_QUOTE)) {
      plain += '"';
      i += DOUBLE_QUOTE.size();
    } else {
      plain += text[i++];
    }
  }
  return plain;
}

}  // namespace

std::vector<std::string> man_page_names() {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(Q57_MAN_DIR)) {
    const std::string ext = entry.path().extension().string();
    if (ext == ".1" || ext == ".5") names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string man_page(const std::string& name) { return read_file_bytes(std::string(Q57_MAN_DIR) + "/" + name); }

std::vector<std::string> page_section(const std::string& page, const std::string& section) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : lines_of(page)) {
    if (line.rfind(".Sh ", 0) == 0) {
      inside = line == ".Sh " + section;
      continue;
    }
    if (inside) lines.push_back(line);
  }
  return lines;
}

std::vector<PageMessage> page_messages(const std::string& page) {
  static const std::regex item(R"(^\.It ([0-9]+) Sy (.*)$)");
  std::vector<PageMessage> messages;
  for (const std::string& line : page_section(page, "DIAGNOSTICS")) {
    std::smatch m;
    if (!std::regex_match(line, m, item)) continue;
    std::string text = unescape(m[2].str());
    text = text.substr(0, text.find(" Ar "));
    messages.push_back({std::stoi(m[1].str()), text});
  }
  return messages;
}

bool page_lists_option(const std::string& page, const std::string& option) {
  const std::string macro = " Fl " + option;
  for (const std::string& line : lines_of(page)) {
    if (line.rfind(".It ", 0) != 0) continue;
    // ".It" is followed by a blank, so every "Fl" on the line has one before it.
    for (std::size_t at = line.find(macro, 2); at != std::string::npos; at = line.find(macro, at + 1)) {
      const std::size_t after = at + macro.size();
      if (after == line.size() || line[after] == ' ') return true;
    }
  }
  return false;
}
