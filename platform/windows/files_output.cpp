// Outputs, whole or not at all: written to a new file beside the one they
// replace, flushed to disk and put in its place once every write has
// succeeded. A device (CON, NUL, a port) is written where it is.
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/files.h"
#include "platform/shared/backend.h"
#include "platform/windows/windows_backend.h"

namespace plat {
namespace {

TextFile* output_over(std::FILE* fp) {
  if (!fp) return nullptr;
  auto* file = new TextFile;
  file->fp = fp;
  return file;
}

TextFile* open_in_place(const char* path) { return output_over(std::fopen(path, "w")); }

// The new file as a text-mode stream for reading and writing.
std::FILE* new_file_stream(HANDLE handle) {
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDWR | _O_TEXT);
  if (fd < 0) {
    CloseHandle(handle);
    return nullptr;
  }
  std::FILE* fp = _fdopen(fd, "w+");
  if (!fp) _close(fd);
  return fp;
}

// Flushed to disk and closed (the new file cannot replace another while it
// is open), then put under its name.
bool put_output_in_place(TextFile& file) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file.fp)));
  if (!FlushFileBuffers(handle)) windows::keep_error(file, windows::errno_of(GetLastError()));
  if (std::fclose(file.fp) != 0) windows::keep_error(file, errno);
  file.fp = nullptr;
  if (file.error == 0 && !windows::put_in_place(file.commit))
    windows::keep_error(file, windows::errno_of(GetLastError()));
  if (file.error != 0) DeleteFileA(file.commit.temp.data());
  file.pending = false;
  return file.error == 0;
}

}  // namespace

// A text-mode stream over a second descriptor of the standard output:
// closing it leaves the standard output open.
TextFile* text_create_standard_output() {
  std::fflush(stdout);
  const int stdout_fd = _fileno(stdout);
  int fd = stdout_fd < 0 ? -1 : _dup(stdout_fd);
  std::FILE* fp = fd < 0 ? nullptr : _fdopen(fd, "w");
  if (!fp && fd >= 0) _close(fd);
  if (!fp) note_open_error(fd < 0 && (stdout_fd < 0 || errno == EBADF) ? STANDARD_OUTPUT_CLOSED : nullptr);
  return output_over(fp);
}

TextFile* create_output(const char* path) {
  if (is_device(path)) return open_in_place(path);
  DWORD attributes = GetFileAttributesA(path);
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    errno = EISDIR;
    return nullptr;
  }
  auto file = std::make_unique<TextFile>();
  SetLastError(ERROR_SUCCESS);
  if (!windows::commit_target(path, file->commit)) {
    errno = GetLastError() != ERROR_SUCCESS ? windows::errno_of(GetLastError()) : 0;
    return nullptr;
  }
  HANDLE handle = windows::create_beside(file->commit);
  if (handle == INVALID_HANDLE_VALUE) {
    errno = windows::errno_of(GetLastError());
    return nullptr;
  }
  file->fp = new_file_stream(handle);
  if (!file->fp) {
    DeleteFileA(file->commit.temp.data());
    return nullptr;
  }
  file->pending = true;
  return file.release();
}

bool text_commit(TextFile* file) {
  if (!file->fp) return file->error == 0;
  if (std::fflush(file->fp) != 0) windows::keep_error(*file, errno);
  if (file->error != 0 || !file->pending) return file->error == 0;
  if (!put_output_in_place(*file)) return false;
  // Opened again under its name, for reading back.
  file->fp = std::fopen(file->commit.target.data(), "r");
  if (!file->fp) windows::keep_error(*file, errno);
  return file->error == 0;
}

const char* text_error(const TextFile* file) { return std::strerror(file->error); }

// No directory lets a user write a file but not replace it: a failure is a
// failed write.
bool text_failed(const TextFile* file) { return file->error != 0; }

// An output closed before it was committed: its new file goes, and the
// file of its name was never touched.
void text_close(TextFile* file) {
  if (file->fp) std::fclose(file->fp);
  if (file->pending) DeleteFileA(file->commit.temp.data());
  delete file;
}

}  // namespace plat
