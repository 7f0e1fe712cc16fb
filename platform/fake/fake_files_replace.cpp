// In memory a rewrite is whole or not at all; it fails where creating the
// file would, and on a device, which is never replaced.
#include <string>

#include "platform/fake/fake.h"
#include "platform/files.h"
#include "platform/files_replace.h"

struct plat::ReplaceLock {};

namespace {

std::string last_reason;

bool failed(const char* reason) {
  last_reason = reason;
  return false;
}

}  // namespace

namespace plat {

bool text_replace(const char* path, std::string_view text) {
  if (is_device(path)) return failed("not a regular file");
  OwnedTextFile file(text_create(path));
  if (file == nullptr) return failed(open_error());
  text_write(file.get(), text);
  return text_commit(file.get()) || failed(text_error(file.get()));
}

const char* replace_error() { return last_reason.c_str(); }

// A lock that another program holds is one the fake was told of; it is
// not waited for, as the fake clock does not run by itself.
ReplaceLock* replace_lock(const char* path) {
  if (fake::replace_lock_held(path)) {
    failed("another program is saving it (it held the lock all the while)");
    return nullptr;
  }
  return new ReplaceLock{};
}

void replace_unlock(ReplaceLock* lock) { delete lock; }

}  // namespace plat
