// Text-mode files, the record of the run and the wildcard search on
// Windows. The C runtime's text mode is the files' own: LF is written as CR
// LF, CR LF reads as LF. The search is the system's own, which matches names
// without regard to case and lists them in directory order.
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/shared/backend.h"
#include "platform/windows/windows_backend.h"

struct plat::FindState {
  HANDLE search;
};

namespace {

// Hidden and system files were never listed by a DOS search for ordinary
// files, nor are directories and devices.
constexpr DWORD NOT_LISTED =
    FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE;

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

namespace {

struct ErrorErrno {
  DWORD error;
  int errno_value;
};
constexpr ErrorErrno ERROR_ERRNOS[] = {
    {ERROR_FILE_NOT_FOUND, ENOENT}, {ERROR_PATH_NOT_FOUND, ENOENT},
    {ERROR_INVALID_NAME, ENOENT},   {ERROR_BAD_PATHNAME, ENOENT},
    {ERROR_ACCESS_DENIED, EACCES},  {ERROR_SHARING_VIOLATION, EACCES},
    {ERROR_LOCK_VIOLATION, EACCES}, {ERROR_WRITE_PROTECT, EROFS},
    {ERROR_DISK_FULL, ENOSPC},      {ERROR_HANDLE_DISK_FULL, ENOSPC},
    {ERROR_FILE_EXISTS, EEXIST},    {ERROR_ALREADY_EXISTS, EEXIST},
    {ERROR_DIRECTORY, ENOTDIR},     {ERROR_FILENAME_EXCED_RANGE, ENAMETOOLONG},
};

// The file's identity: its volume and its index there, looked up without
// reading or writing it.
bool file_identity(const char* path, BY_HANDLE_FILE_INFORMATION& info) {
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  return known;
}

// The same file, as two lookups of its identity tell.
bool same_identity(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

}  // namespace

int windows::errno_of(DWORD error) {
  for (const ErrorErrno& known : ERROR_ERRNOS)
    if (known.error == error) return known.errno_value;
  return EIO;
}

void explain_missing_input(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    errno = windows::errno_of(GetLastError());
    note_open_error(nullptr);
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    note_open_error("a folder, not a file");
  } else if (is_device(path)) {
    note_open_error("a device, not a file");
  } else {  // a file that the search passes over (hidden, or a system file)
    note_open_error(std::strerror(ENOENT));
  }
}

TextFile* text_open_read(const char* path) {
  // Looked at before it is opened: opening a device may act on it.
  if (is_device(path)) {
    note_open_error(NOT_REGULAR);
    return nullptr;
  }
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    note_open_error(std::strerror(EISDIR));
    return nullptr;
  }
  std::FILE* fp = std::fopen(path, "r");
  if (!fp) {
    note_open_error(nullptr);
    return nullptr;
  }
  // The name may have been given to another file in between.
  struct _stat64 st;
  if (_fstat64(_fileno(fp), &st) != 0 || !(st.st_mode & _S_IFREG)) {
    note_open_error(NOT_REGULAR);
    std::fclose(fp);
    return nullptr;
  }
  return text_file_reading(fp);
}

TextFile* text_file_reading(std::FILE* fp) {
  auto* file = new TextFile;
  file->fp = fp;
  return file;
}

int text_getc(TextFile* file) {
  int c = file->fp ? std::getc(file->fp) : EOF;
  return c == EOF ? TEXT_EOF : c;
}

// After a failed write nothing more is written: the output will not be
// committed.
void text_write(TextFile* file, std::string_view text) {
  if (file->error != 0 || !file->fp) return;
  if (std::fwrite(text.data(), 1, text.size(), file->fp) != text.size()) windows::keep_error(*file, errno);
}

// The stream stays in text mode for text_write; its descriptor is binary
// only while these bytes go out, the buffer flushed on either side so that
// no byte is written in the other mode.
void binary_write(TextFile* file, std::string_view bytes) {
  if (file->error != 0 || !file->fp) return;
  const int fd = _fileno(file->fp);
  const int mode = std::fflush(file->fp) == 0 ? _setmode(fd, _O_BINARY) : -1;
  if (mode == -1) {
    windows::keep_error(*file, errno);
    return;
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file->fp) != bytes.size() || std::fflush(file->fp) != 0)
    windows::keep_error(*file, errno);
  _setmode(fd, mode);
}

void text_rewind(TextFile* file) {
  if (file->fp) std::rewind(file->fp);
}

bool is_device(const char* path) {
  HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD type = GetFileType(file);
  CloseHandle(file);
  return type == FILE_TYPE_CHAR || type == FILE_TYPE_PIPE;
}

bool is_dir_separator(char c) { return c == '/' || c == '\\'; }

bool is_directory(const char* path) {
  DWORD attributes = GetFileAttributesA(path);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Windows keeps its devices under names of their own (CON, NUL, \\.\COM1),
// which is_device knows; no directory of files holds them.
bool in_device_directory(const char*) { return false; }

bool names_standard_output(const char*) { return false; }

bool standard_output_is(const char* path) {
  BY_HANDLE_FILE_INFORMATION named, out;
  HANDLE standard_output = GetStdHandle(STD_OUTPUT_HANDLE);
  return standard_output != INVALID_HANDLE_VALUE && standard_output != nullptr && file_identity(path, named) &&
         GetFileInformationByHandle(standard_output, &out) && same_identity(named, out);
}

bool same_file(const char* a, const char* b) {
  BY_HANDLE_FILE_INFORMATION first, second;
  return file_identity(a, first) && file_identity(b, second) && same_identity(first, second);
}

// The full paths of both, compared as the file system compares names.
bool same_place(const char* a, const char* b) {
  std::array<char, MAX_PATH + 1> full_a{}, full_b{};
  DWORD length_a = GetFullPathNameA(a, static_cast<DWORD>(full_a.size()), full_a.data(), nullptr);
  DWORD length_b = GetFullPathNameA(b, static_cast<DWORD>(full_b.size()), full_b.data(), nullptr);
  if (length_a == 0 || length_a >= full_a.size() || length_b == 0 || length_b >= full_b.size()) return false;
  return _stricmp(full_a.data(), full_b.data()) == 0;
}

// A new file is created sharing nothing with any other open: while it is
// written, no other name or handle of this run can reach it.
bool is_new_file(const char*) { return false; }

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

// A record of the run is opened for each piece, so that nothing is held
// open between exchanges and a run that is killed loses no more than its
// last piece. Binary mode: the bytes go as they are.
bool append_to_file(const char* path, std::string_view bytes) {
  std::FILE* file = std::fopen(path, "ab");
  if (!file) return false;
  bool whole = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && whole;
}

}  // namespace plat
