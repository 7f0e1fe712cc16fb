// Text-mode files and the wildcard search on Windows. The C runtime's text
// mode does what the original platform's did: LF is written as CR LF, CR LF
// reads as LF. The search is the system's own, which matches names without
// regard to case and lists them in directory order.
#include <windows.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/files.h"

struct plat::TextFile {
  std::FILE* fp;
};

struct plat::FindState {
  HANDLE search;
};

namespace {

// Hidden and system files were never listed by a DOS search for ordinary
// files, nor are directories and devices.
constexpr DWORD NOT_LISTED = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                             FILE_ATTRIBUTE_DEVICE;

bool listed(const WIN32_FIND_DATAA& found) {
  if (found.dwFileAttributes & NOT_LISTED) return false;
  if (found.cFileName[0] == '.') return false;  // hidden, as on every platform
  return std::strlen(found.cFileName) <= plat::FIND_NAME_MAX;
}

// The current match if it is listed, else the next one that is.
bool listed_match(HANDLE search, WIN32_FIND_DATAA& found, char (&name)[plat::FIND_NAME_MAX + 1]) {
  do {
    if (listed(found)) {
      std::strcpy(name, found.cFileName);
      return true;
    }
  } while (FindNextFileA(search, &found));
  return false;
}

}  // namespace

namespace plat {

TextFile* text_open_read(const char* path) {
  std::FILE* fp = std::fopen(path, "r");
  if (!fp) return nullptr;
  struct _stat64 st;
  if (_fstat64(_fileno(fp), &st) != 0 || (st.st_mode & _S_IFDIR)) {
    std::fclose(fp);
    return nullptr;
  }
  return new TextFile{fp};
}

TextFile* text_create(const char* path) {
  // The original platform could not create a name holding a wildcard.
  if (std::strpbrk(path, "*?")) return nullptr;
  std::FILE* fp = std::fopen(path, "w+");
  if (!fp) return nullptr;
  return new TextFile{fp};
}

int text_getc(TextFile* file) {
  int c = std::getc(file->fp);
  return c == EOF ? TEXT_EOF : c;
}

void text_write(TextFile* file, std::string_view text) { std::fwrite(text.data(), 1, text.size(), file->fp); }

void text_rewind(TextFile* file) { std::rewind(file->fp); }

void text_close(TextFile* file) {
  std::fclose(file->fp);
  delete file;
}

FindState* find_first(const char* pattern, char (&name)[FIND_NAME_MAX + 1]) {
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA(pattern, &found);
  if (search == INVALID_HANDLE_VALUE) return nullptr;
  if (!listed_match(search, found, name)) {
    FindClose(search);
    return nullptr;
  }
  return new FindState{search};
}

bool find_next(FindState* state, char (&name)[FIND_NAME_MAX + 1]) {
  WIN32_FIND_DATAA found;
  return FindNextFileA(state->search, &found) && listed_match(state->search, found, name);
}

void find_close(FindState* state) {
  FindClose(state->search);
  delete state;
}

}  // namespace plat
