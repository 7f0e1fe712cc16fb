// The fake's in-memory file system: text-mode streams over byte strings and
// a wildcard search over the files in the order they were created.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake.h"
#include "platform/files.h"

struct plat::TextFile {
  std::string path;
  std::size_t pos = 0;
};

struct plat::FindState {
  std::vector<std::string> names;
  std::size_t next = 0;
};

namespace {

struct FakeFs {
  std::map<std::string, std::string> files;
  std::vector<std::string> order;  // directory order
  std::set<std::string> refused;
  std::set<plat::TextFile*> open;
};

FakeFs& fs() {
  static FakeFs f;
  return f;
}

void reset_files() {
  for (auto* f : fs().open) delete f;
  fs() = FakeFs{};
}

struct RegisterReset {
  RegisterReset() { fake::on_reset(reset_files); }
} register_reset;

void put_file(const std::string& path, std::string_view bytes) {
  if (!fs().files.count(path)) fs().order.push_back(path);
  fs().files[path] = std::string(bytes);
}

bool wildcard_match(const char* pattern, const char* name) {
  if (*pattern == '\0') return *name == '\0';
  if (*pattern == '*') return wildcard_match(pattern + 1, name) || (*name && wildcard_match(pattern, name + 1));
  if (*name == '\0') return false;
  return (*pattern == '?' || *pattern == *name) && wildcard_match(pattern + 1, name + 1);
}

void split_dir(const std::string& path, std::string& dir, std::string& name) {
  std::size_t slash = path.find_last_of('/');
  dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  name = slash == std::string::npos ? path : path.substr(slash + 1);
}

void copy_name(const std::string& from, char (&name)[plat::FIND_NAME_MAX + 1]) {
  std::size_t n = std::min(from.size(), plat::FIND_NAME_MAX);
  std::memcpy(name, from.data(), n);
  name[n] = '\0';
}

}  // namespace

namespace fake {

void set_file(const std::string& path, std::string_view bytes) { put_file(path, bytes); }
std::optional<std::string> file(const std::string& path) {
  auto it = fs().files.find(path);
  if (it == fs().files.end()) return std::nullopt;
  return it->second;
}
bool file_exists(const std::string& path) { return fs().files.count(path) != 0; }
void remove_file(const std::string& path) {
  fs().files.erase(path);
  fs().order.erase(std::remove(fs().order.begin(), fs().order.end(), path), fs().order.end());
}
void refuse_open(const std::string& path) { fs().refused.insert(path); }
int open_file_count() { return static_cast<int>(fs().open.size()); }

}  // namespace fake

namespace plat {

TextFile* text_open_read(const char* path) {
  if (fs().refused.count(path) || !fs().files.count(path)) return nullptr;
  auto* f = new TextFile{path, 0};
  fs().open.insert(f);
  return f;
}

TextFile* text_create(const char* path) {
  if (fs().refused.count(path) || std::strpbrk(path, "*?")) return nullptr;
  put_file(path, "");
  auto* f = new TextFile{path, 0};
  fs().open.insert(f);
  return f;
}

int text_getc(TextFile* file) {
  const std::string& bytes = fs().files[file->path];
  if (file->pos >= bytes.size()) return TEXT_EOF;
  char c = bytes[file->pos++];
  if (c == '\r' && file->pos < bytes.size() && bytes[file->pos] == '\n') c = bytes[file->pos++];
  return static_cast<unsigned char>(c);
}

void text_write(TextFile* file, std::string_view text) {
  std::string& bytes = fs().files[file->path];
  auto put = [&](char b) {
    if (file->pos < bytes.size())
      bytes[file->pos] = b;
    else
      bytes.push_back(b);
    ++file->pos;
  };
  for (char c : text) {
    if (c == '\n') put('\r');
    put(c);
  }
}

void text_rewind(TextFile* file) { file->pos = 0; }

void text_close(TextFile* file) {
  fs().open.erase(file);
  delete file;
}

FindState* find_first(const char* pattern, char (&name)[FIND_NAME_MAX + 1]) {
  std::string dir, pat;
  split_dir(pattern, dir, pat);
  auto* state = new FindState;
  for (const auto& path : fs().order) {
    std::string d, n;
    split_dir(path, d, n);
    if (d == dir && !n.empty() && n[0] != '.' && wildcard_match(pat.c_str(), n.c_str())) state->names.push_back(n);
  }
  if (state->names.empty()) {
    delete state;
    return nullptr;
  }
  copy_name(state->names[state->next++], name);
  return state;
}

bool find_next(FindState* state, char (&name)[FIND_NAME_MAX + 1]) {
  if (state->next >= state->names.size()) return false;
  copy_name(state->names[state->next++], name);
  return true;
}

void find_close(FindState* state) { delete state; }

}  // namespace plat
