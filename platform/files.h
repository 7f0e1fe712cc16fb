// Text-mode files and the wildcard search, as the original platform had them:
// every line end written is CR LF on disk, and CR LF reads as one LF.
#pragma once
#include <cstddef>
#include <memory>
#include <string_view>

namespace plat {

struct TextFile;  // opaque; owned by the caller until text_close

constexpr int TEXT_EOF = -1;

// Opens an existing file for reading ("r"). nullptr when it cannot be opened.
TextFile* text_open_read(const char* path);
// Creates a file anew for reading and writing ("w+"). nullptr when it cannot
// be created. A path that holds '*' or '?' is refused.
TextFile* text_create(const char* path);
// The next character, CR LF read as a single LF; TEXT_EOF at the end.
int text_getc(TextFile* file);
// Writes text; every LF goes to disk as CR LF.
void text_write(TextFile* file, std::string_view text);
// Back to the start, for reading what was written.
void text_rewind(TextFile* file);
void text_close(TextFile* file);

// A file that is closed when its holder goes, however the program ends.
struct TextCloser {
  void operator()(TextFile* file) const { text_close(file); }
};
using OwnedTextFile = std::unique_ptr<TextFile, TextCloser>;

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

}  // namespace plat
