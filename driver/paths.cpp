#include "driver/paths.h"

#include <cctype>
#include <cstring>
#include <initializer_list>

#include "platform/files.h"

namespace {

bool is_separator(char c) { return plat::is_dir_separator(c); }

void set_part(Path& part, std::string_view text) {
  std::memcpy(part.data(), text.data(), text.size());
  part[text.size()] = '\0';
}

}  // namespace

bool copy_path(std::string_view text, Path& out) {
  out[0] = '\0';
  if (text.size() > MAX_PATH_TEXT) return false;
  set_part(out, text);
  return true;
}

bool split_path(std::string_view path, PathParts& parts) {
  for (auto* part : {&parts.drive, &parts.dir, &parts.base, &parts.ext}) (*part)[0] = '\0';
  if (path.size() > MAX_PATH_TEXT) return false;

  std::size_t start = 0;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    set_part(parts.drive, path.substr(0, 2));
    start = 2;
  }
  std::size_t name = start;
  for (std::size_t i = start; i < path.size(); ++i)
    if (is_separator(path[i])) name = i + 1;
  set_part(parts.dir, path.substr(start, name - start));

  std::string_view final_component = path.substr(name);
  std::size_t dot = final_component.rfind('.');
  if (dot == std::string_view::npos) dot = final_component.size();
  set_part(parts.base, final_component.substr(0, dot));
  set_part(parts.ext, final_component.substr(dot));
  return true;
}

bool join_path(std::string_view drive, std::string_view dir, std::string_view base, std::string_view ext, Path& out) {
  bool add_separator = !dir.empty() && !is_separator(dir.back());
  std::size_t length = drive.size() + dir.size() + (add_separator ? 1 : 0) + base.size() + ext.size();
  out[0] = '\0';
  if (length > MAX_PATH_TEXT) return false;
  char* p = out.data();
  for (std::string_view piece : {drive, dir}) {
    std::memcpy(p, piece.data(), piece.size());
    p += piece.size();
  }
  if (add_separator) *p++ = plat::DIR_SEPARATOR;
  for (std::string_view piece : {base, ext}) {
    std::memcpy(p, piece.data(), piece.size());
    p += piece.size();
  }
  *p = '\0';
  return true;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && equal_ignoring_case(text.substr(text.size() - end.size()), end);
}
