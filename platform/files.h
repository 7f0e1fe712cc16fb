// Files: text-mode files (every line end written is CR LF on disk, and CR
// LF reads as one LF), a whole text file replaced in one step, bytes
// appended to a record of the run, and the wildcard search.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

namespace plat {

struct TextFile;  // opaque; owned by the caller until text_close

constexpr int TEXT_EOF = -1;

// Opens an existing regular file for reading ("r"). nullptr when it cannot
// be opened; a directory, FIFO, device or terminal is such a file, refused
// at once without being opened, so a reader neither waits nor reads without
// end.
TextFile* text_open_read(const char* path);
// Begins an output for reading and writing ("w+") that is whole or not at
// all: the text goes to a new file beside the file path names (beside the
// target of a symbolic link), which takes that name only at text_commit; a
// path that names an existing device, FIFO or terminal is opened write-only
// and written in place. nullptr when it cannot be created: a path that
// holds '*' or '?', a directory, a file that may not be written.
TextFile* text_create(const char* path);
// A file to read that holds text and nothing else, as text_open_read's
// file of that content would read (a CR LF reads as one LF): a waveform
// that lives in memory read by the same reader as a file. nullptr when no
// room for it can be had; open_error says why.
TextFile* text_open_string(std::string_view text);
// The next character, CR LF read as a single LF; TEXT_EOF at the end.
int text_getc(TextFile* file);
// Writes text; every LF goes to disk as CR LF. A write that fails is kept
// against the file and reported by text_commit.
void text_write(TextFile* file, std::string_view text);
// Writes bytes as they are, with no LF turned into CR LF: a binary output
// (a ZIP archive) on the same whole-or-nothing path. A write that fails is
// kept and reported as text_write's is.
void binary_write(TextFile* file, std::string_view bytes);
// Back to the start, for reading what was written.
void text_rewind(TextFile* file);
// Makes an output whole: flushes it and, when every write and the flush
// have succeeded, puts it under its name (a new file gets 0666 less the
// umask, a replaced one keeps its mode). It stays open for reading back.
// false when a write failed; text_error says why, and the file of that
// name is as it was.
bool text_commit(TextFile* file);
// The system's reason for the failure that text_commit reported.
const char* text_error(const TextFile* file);
// True when the output has failed already, so that text_commit will report
// it: a write failed, or its creation found that the file it replaces may
// not be replaced by this user (a file of another user's in a directory
// with the sticky bit), which is told before any work is done; text_error
// says why.
bool text_failed(const TextFile* file);
// The system's reason why the last text_open_read or text_create failed.
const char* open_error();
// What lies behind the reason of the last text_create that failed, where
// the reason alone would mislead: a line (ending in a line end), else "".
// A file that may be written in a directory that may not says that the
// directory is the reason.
const char* open_error_note();
// Notes for open_error why path, which the wildcard search did not yield,
// is no input: what it names where that is not a regular file (a
// directory, a FIFO, a device), else the system's reason.
void explain_missing_input(const char* path);
// Closes the file; an output closed before text_commit leaves no trace.
void text_close(TextFile* file);

// A file that is closed when its holder goes, however the program ends.
struct TextCloser {
  void operator()(TextFile* file) const { text_close(file); }
};
using OwnedTextFile = std::unique_ptr<TextFile, TextCloser>;

// True when path names an existing device, FIFO or terminal: a file that is
// written where it is, never replaced.
bool is_device(const char* path);
// True when path names an existing directory.
bool is_directory(const char* path);

// True when path lies in the system's directory of devices (/dev/ on
// POSIX): an output named there gets no extension, and a name directly in
// it that names nothing is never made a file; a file in a directory of
// files there (/dev/shm) is replaced like any other.
bool in_device_directory(const char* path);

// True when path is another name of this process's standard output
// (/dev/stdout, /dev/fd/1), whatever the standard output is.
bool names_standard_output(const char* path);

// True when the standard output is the file path names, opened by the
// shell (">>file", "1<>file"): writing to it would write that file.
bool standard_output_is(const char* path);

// The standard output as an output: written straight through, as it cannot
// be replaced; text_commit flushes it, text_rewind reads nothing back, and
// text_close leaves the standard output itself open.
TextFile* text_create_standard_output();

// True when both paths name one existing file, whatever the names: through
// links, other spellings of the path, a file system that ignores case.
bool same_file(const char* a, const char* b);
// True when both paths name one entry of one directory, whether or not a
// file is there yet: the directories are one file and the names are equal
// (as the file system compares them), where their symbolic links lead.
bool same_place(const char* a, const char* b);
// True when path names a new file that an output of this run is being
// written to, before it takes the output's name.
bool is_new_file(const char* path);

// How far a replacement has gone to disk, at the least, once it has taken
// the file's name. Either way the name holds the old file or the new one
// whole, never a part.
enum class ReplaceSync {
  on_rename,  // renamed; the system writes it out in its own time
  to_disk,    // the new file, then the directory that holds its name, written to disk
};
// No output is synced: a renamed file is whole, and a run of these small
// programs is mostly its start-up.
constexpr ReplaceSync OUTPUT_SYNC = ReplaceSync::on_rename;
// A saved setting outlives the system going down.
constexpr ReplaceSync SETTINGS_SYNC = ReplaceSync::to_disk;

// Replacing a whole text file in one step, so that a failed or interrupted
// rewrite leaves the old file whole: the settings file's way, synced as
// SETTINGS_SYNC says (an output's is text_create's, OUTPUT_SYNC).
// Makes text (every LF written as CR LF) the content of the file at path.
// The new text goes to a new file beside the old one, which then takes the
// old file's name, permissions and, where allowed, owner in one step; a
// symbolic link stays and its target is replaced. A file that exists but
// may not be written is refused, as opening it for writing would be. false
// when the file could not be replaced; the old file, if any, is unchanged.
bool text_replace(const char* path, std::string_view text);
// The system's reason why the last text_replace or replace_lock failed.
const char* replace_error();

// The replacements of one file, one at a time among the programs that take
// this lock (a read of the file, a change, the replacement): a lock file
// beside the file replaced, ".NAME.lock", there while the lock is held. A
// holder that does not let go within REPLACE_LOCK_WAIT_MS is not waited
// for any longer.
constexpr unsigned REPLACE_LOCK_WAIT_MS = 3000;
struct ReplaceLock;  // opaque
// The lock of path's file. nullptr when another program held it all that
// time, or when the lock file cannot be had where the file could be
// replaced (replace_error says why, naming the lock file): another user's
// lock file is taken when it may be read, as a lock needs no more. A lock file that cannot be made where
// nothing could be replaced (a directory that may not be written) gives a
// lock that locks nothing: the replacement will fail and say why.
ReplaceLock* replace_lock(const char* path);
void replace_unlock(ReplaceLock* lock);

struct ReplaceUnlocker {
  void operator()(ReplaceLock* lock) const { replace_unlock(lock); }
};
using HeldReplaceLock = std::unique_ptr<ReplaceLock, ReplaceUnlocker>;

// A file that a record of the run is appended to, a few kilobytes at a time.
// Appends bytes to the file at path (created when missing, under that name
// itself: never through a symbolic link to no file), unchanged: no
// line-end translation. An abrupt end appends only to the file the last
// append of its path went to (or to a file it makes). False when the file cannot be opened or written,
// or would make the program wait (a FIFO without a reader, or one whose
// reader takes nothing): a trace is given up rather than waited for.
bool append_to_file(const char* path, std::string_view bytes);

// Wildcard search over one directory: '*' and '?' in the final component.
// Yields regular files only, in the order the directory lists them; names
// beginning with '.' are hidden and never match.
struct FindState;  // opaque

constexpr std::size_t FIND_NAME_MAX = 255;  // longest name a match can have

// First match of pattern; its name (no directory) goes to name. nullptr when
// nothing matches.
FindState* find_first(const char* pattern, char (&name)[FIND_NAME_MAX + 1]);
// Next match; false when there is none.
bool find_next(FindState* state, char (&name)[FIND_NAME_MAX + 1]);
void find_close(FindState* state);

// Appended after a directory that does not end in a separator.
constexpr char DIR_SEPARATOR = '/';

// True when c ends a directory in a path: "/" alone on POSIX, where "\" is
// an ordinary character of a file name; "/" and "\" on Windows.
bool is_dir_separator(char c);

}  // namespace plat
