// The fake's in-memory file system: text-mode streams over byte strings and
// a wildcard search over the files in the order they were created. An
// output is written under a hidden name beside its own and takes its name
// at commit, as on disk, so that a rewrite (text_replace) is whole or not at
// all; it fails where creating the file would, and on a device, which is
// never replaced.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/fake/fake.h"

struct plat::TextFile {
  std::string path;  // the name read and written: an output's new file until commit
  std::size_t pos = 0;
  std::string final_path;  // an output's own name; empty for an input or a device
  std::string error;       // the reason of the first failed write
};

struct plat::ReplaceLock {};

struct plat::FindState {
  std::vector<std::string> names;
  std::size_t next = 0;
};

namespace {

constexpr const char* NEW_FILE_PREFIX = ".";
constexpr const char* NEW_FILE_SUFFIX = ".new";

struct FakeFs {
  std::map<std::string, std::string> files;
  std::vector<std::string> order;  // directory order
  std::set<std::string> refused;
  std::set<std::string> devices;
  std::map<std::string, std::string> other_names;  // name -> the name it is another name of
  std::map<std::string, std::string> failing;      // name -> the reason writes to it fail
  std::set<std::string> locked;                    // files whose replace lock another program holds
  std::string replace_reason;                      // why the last text_replace or replace_lock failed
  std::set<plat::TextFile*> open;
};

FakeFs& fs() {
  static FakeFs f;
  return f;
}

constexpr const char* NOT_A_FILE = "not a regular file";
constexpr const char* LOCK_HELD_REASON = "another program is saving it (it held the lock all the while)";

bool replace_failed(const char* reason) {
  fs().replace_reason = reason;
  return false;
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

void erase_file(const std::string& path) {
  fs().files.erase(path);
  fs().order.erase(std::remove(fs().order.begin(), fs().order.end(), path), fs().order.end());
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

// The path without "." components, doubled separators and "dir/.."
// pairs: another spelling of the same name.
std::string normal_path(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(start, end - start);
    if (part == ".." && !parts.empty() && parts.back() != "..")
      parts.pop_back();
    else if (!part.empty() && part != ".")
      parts.push_back(part);
    start = end + 1;
  }
  std::string normal = !path.empty() && path[0] == '/' ? "/" : "";
  for (std::size_t i = 0; i < parts.size(); ++i) normal += (i ? "/" : "") + parts[i];
  return normal;
}

// The name a path stands for, once spellings and other names are seen through.
std::string file_behind(const std::string& path) {
  std::string name = normal_path(path);
  auto other = fs().other_names.find(name);
  return other == fs().other_names.end() ? name : normal_path(other->second);
}

plat::TextFile* opened(const std::string& path, std::size_t pos, const std::string& final_path) {
  auto* f = new plat::TextFile{path, pos, final_path, ""};
  fs().open.insert(f);
  return f;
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
void remove_file(const std::string& path) { erase_file(path); }
void refuse_open(const std::string& path) { fs().refused.insert(path); }
int open_file_count() { return static_cast<int>(fs().open.size()); }

void set_device(const std::string& path) {
  fs().devices.insert(path);
  if (!fs().files.count(path)) put_file(path, "");
}
void same_file_as(const std::string& other_name, const std::string& path) {
  fs().other_names[normal_path(other_name)] = path;
}
void fail_writes(const std::string& path, const std::string& reason) { fs().failing[path] = reason; }
void hold_replace_lock(const std::string& path) { fs().locked.insert(file_behind(path)); }
bool replace_lock_held(const std::string& path) { return fs().locked.count(file_behind(path)) != 0; }
std::vector<std::string> file_names() { return fs().order; }

}  // namespace fake

namespace {

using plat::TextFile;

// The reasons a real system would give.
const char* open_reason = "";
constexpr const char* REFUSED = "Permission denied";

TextFile* failed(const char* reason) {
  open_reason = reason;
  return nullptr;
}

}  // namespace

namespace plat {

const char* open_error() { return open_reason; }
const char* open_error_note() { return ""; }

void explain_missing_input(const char* path) {
  open_reason = fs().devices.count(path) ? NOT_A_FILE : "No such file or directory";
}

TextFile* text_open_read(const char* path) {
  if (fs().refused.count(path)) return failed(REFUSED);
  if (fs().devices.count(path)) return failed("not a regular file");
  if (!fs().files.count(path)) return failed("No such file or directory");
  return opened(path, 0, "");
}

// A text in memory is a file of a name no test gives a file, gone when it
// is closed.
constexpr const char* STRING_FILE = "(text in memory)";

TextFile* text_open_string(std::string_view text) {
  put_file(STRING_FILE, std::string(text));
  return opened(STRING_FILE, 0, "");
}

TextFile* text_create(const char* path) {
  if (fs().refused.count(path)) return failed(REFUSED);
  if (std::strpbrk(path, "*?")) return failed("a file name cannot hold * or ?");
  // A device takes what is written after what it already had.
  if (fs().devices.count(path)) return opened(path, fs().files[path].size(), "");
  std::string dir, name;
  split_dir(path, dir, name);
  std::string new_file = dir + NEW_FILE_PREFIX + name + NEW_FILE_SUFFIX;
  put_file(new_file, "");
  return opened(new_file, 0, path);
}

int text_getc(TextFile* file) {
  const std::string& bytes = fs().files[file->path];
  if (file->pos >= bytes.size()) return TEXT_EOF;
  char c = bytes[file->pos++];
  if (c == '\r' && file->pos < bytes.size() && bytes[file->pos] == '\n') c = bytes[file->pos++];
  return static_cast<unsigned char>(c);
}

namespace {

// Writes at the file's position, LF as CR LF in text mode; nothing once a
// write to that name has failed.
void write_at(TextFile* file, std::string_view text, bool text_mode) {
  const std::string& name = file->final_path.empty() ? file->path : file->final_path;
  auto failing = fs().failing.find(name);
  if (failing != fs().failing.end() && file->error.empty()) file->error = failing->second;
  if (!file->error.empty()) return;
  std::string& bytes = fs().files[file->path];
  auto put = [&](char b) {
    if (file->pos < bytes.size())
      bytes[file->pos] = b;
    else
      bytes.push_back(b);
    ++file->pos;
  };
  for (char c : text) {
    if (text_mode && c == '\n') put('\r');
    put(c);
  }
}

}  // namespace

void text_write(TextFile* file, std::string_view text) { write_at(file, text, true); }
void binary_write(TextFile* file, std::string_view bytes) { write_at(file, bytes, false); }

void text_rewind(TextFile* file) { file->pos = 0; }

bool text_commit(TextFile* file) {
  if (!file->error.empty()) return false;
  if (file->final_path.empty()) return true;
  std::string bytes = fs().files[file->path];
  erase_file(file->path);
  put_file(file->final_path, bytes);
  file->path = file->final_path;
  file->final_path.clear();
  return true;
}

const char* text_error(const TextFile* file) { return file->error.c_str(); }

bool text_failed(const TextFile* file) { return !file->error.empty(); }

void text_close(TextFile* file) {
  if (!file->final_path.empty() || file->path == STRING_FILE) erase_file(file->path);
  fs().open.erase(file);
  delete file;
}

// As on POSIX.
bool is_dir_separator(char c) { return c == '/'; }

// The fake keeps no directories of their own: one is there when a file is
// in it.
bool is_directory(const char* path) {
  std::string dir = path;
  if (dir.empty()) return false;
  if (dir.back() != '/') dir += '/';
  for (const auto& [name, bytes] : fs().files)
    if (name.rfind(dir, 0) == 0) return true;
  return false;
}

bool in_device_directory(const char* path) { return std::strncmp(path, "/dev/", 5) == 0; }

bool names_standard_output(const char* path) { return std::strcmp(path, "/dev/stdout") == 0; }

// What is written to the standard output as an output is kept as a device's
// text is, under a name of its own.
TextFile* text_create_standard_output() {
  const std::string name = fake::STANDARD_OUTPUT;
  return opened(name, fs().files[name].size(), "");
}

bool is_device(const char* path) { return fs().devices.count(file_behind(path)) != 0; }

bool standard_output_is(const char* path) { return same_file(path, fake::STANDARD_OUTPUT); }

bool same_file(const char* a, const char* b) {
  std::string first = file_behind(a);
  return first == file_behind(b) && fs().files.count(first) != 0;
}

// A name seen through its spellings, whether or not a file is there yet.
bool same_place(const char* a, const char* b) { return file_behind(a) == file_behind(b); }

bool is_new_file(const char* path) {
  const std::string name = file_behind(path);
  for (const TextFile* file : fs().open)
    if (!file->final_path.empty() && file->path == name) return true;
  return false;
}

FindState* find_first(const char* pattern, char (&name)[FIND_NAME_MAX + 1]) {
  std::string dir, pat;
  split_dir(pattern, dir, pat);
  auto* state = new FindState;
  for (const auto& path : fs().order) {
    std::string d, n;
    split_dir(path, d, n);
    if (d == dir && !n.empty() && n[0] != '.' && !fs().devices.count(path) && wildcard_match(pat.c_str(), n.c_str()))
      state->names.push_back(n);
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

bool text_replace(const char* path, std::string_view text) {
  if (is_device(path)) return replace_failed(NOT_A_FILE);
  OwnedTextFile file(text_create(path));
  if (file == nullptr) return replace_failed(open_error());
  text_write(file.get(), text);
  return text_commit(file.get()) || replace_failed(text_error(file.get()));
}

const char* replace_error() { return fs().replace_reason.c_str(); }

// A lock that another program holds is one the fake was told of; it is
// not waited for, as the fake clock does not run by itself.
ReplaceLock* replace_lock(const char* path) {
  if (!fake::replace_lock_held(path)) return new ReplaceLock{};
  replace_failed(LOCK_HELD_REASON);
  return nullptr;
}

void replace_unlock(ReplaceLock* lock) { delete lock; }

}  // namespace plat
