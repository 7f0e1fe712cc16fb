// Text-mode files on POSIX: LF is written as CR LF, CR LF reads as LF, so
// files stay byte-compatible with those of the original platform.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/files.h"

struct plat::TextFile {
  std::FILE* fp;
};

struct plat::FindState {
  DIR* dir;
  std::string directory;  // with its trailing separator, or empty
  std::string pattern;    // the final component
};

namespace {

bool next_match(plat::FindState* state, char (&name)[plat::FIND_NAME_MAX + 1]) {
  while (dirent* entry = readdir(state->dir)) {
    const char* n = entry->d_name;
    if (n[0] == '.') continue;  // hidden
    if (fnmatch(state->pattern.c_str(), n, FNM_PERIOD | FNM_NOESCAPE) != 0) continue;
    std::string full = state->directory + n;
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if (std::strlen(n) > plat::FIND_NAME_MAX) continue;
    std::strcpy(name, n);
    return true;
  }
  return false;
}

// Only '*' and '?' are wildcards: a '[' becomes a bracket that holds just
// itself, and with FNM_NOESCAPE a backslash is an ordinary character.
std::string literal_brackets(const char* pattern) {
  std::string result;
  for (const char* p = pattern; *p; ++p) {
    if (*p == '[')
      result += "[[]";
    else
      result += *p;
  }
  return result;
}

}  // namespace

namespace plat {

TextFile* text_open_read(const char* path) {
  std::FILE* fp = std::fopen(path, "rb");
  if (!fp) return nullptr;
  struct stat st;
  if (fstat(fileno(fp), &st) != 0 || S_ISDIR(st.st_mode)) {
    std::fclose(fp);
    return nullptr;
  }
  return new TextFile{fp};
}

TextFile* text_create(const char* path) {
  // The original platform could not create a name holding a wildcard.
  if (std::strpbrk(path, "*?")) return nullptr;
  std::FILE* fp = std::fopen(path, "w+b");
  if (!fp) return nullptr;
  return new TextFile{fp};
}

int text_getc(TextFile* file) {
  int c = std::getc(file->fp);
  if (c == '\r') {
    int next = std::getc(file->fp);
    if (next == '\n') return '\n';
    if (next != EOF) std::ungetc(next, file->fp);
  }
  return c == EOF ? TEXT_EOF : c;
}

void text_write(TextFile* file, std::string_view text) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    std::fwrite(text.data() + start, 1, i - start, file->fp);
    std::fwrite("\r\n", 1, 2, file->fp);
    start = i + 1;
  }
  std::fwrite(text.data() + start, 1, text.size() - start, file->fp);
}

void text_rewind(TextFile* file) { std::rewind(file->fp); }

void text_close(TextFile* file) {
  std::fclose(file->fp);
  delete file;
}

FindState* find_first(const char* pattern, char (&name)[FIND_NAME_MAX + 1]) {
  const char* slash = std::strrchr(pattern, '/');
  auto* state = new FindState{nullptr, "", ""};
  if (slash) {
    state->directory.assign(pattern, static_cast<std::size_t>(slash - pattern + 1));
    state->pattern = literal_brackets(slash + 1);
  } else {
    state->pattern = literal_brackets(pattern);
  }
  state->dir = opendir(state->directory.empty() ? "." : state->directory.c_str());
  if (!state->dir || !next_match(state, name)) {
    find_close(state);
    return nullptr;
  }
  return state;
}

bool find_next(FindState* state, char (&name)[FIND_NAME_MAX + 1]) { return next_match(state, name); }

void find_close(FindState* state) {
  if (state->dir) closedir(state->dir);
  delete state;
}

}  // namespace plat
