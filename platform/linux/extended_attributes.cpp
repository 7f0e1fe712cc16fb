// A replaced file's extended attributes and access control list, given to
// its new file with libattr: the user's attributes (user.*), the ones only a
// privileged user may set (trusted.*, security.*) where the user may, and
// the access ACL, which the system keeps as the attribute
// system.posix_acl_access and libattr's own check would leave to a copy of
// the mode bits (which cannot hold it).
#include <attr/error_context.h>
#include <attr/libattr.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

#include "platform/posix/unix_hooks.h"

namespace {

constexpr const char* ACCESS_ACL = "system.posix_acl_access";

int all_but_the_acl(const char* name, error_context* context) {
  return std::strcmp(name, ACCESS_ACL) != 0 && attr_copy_check_permissions(name, context);
}

int the_acl_alone(const char* name, error_context*) { return std::strcmp(name, ACCESS_ACL) == 0; }

}  // namespace

namespace plat::posix {

unsigned copy_extended_attributes(const char* old_path, int new_fd) {
  const int old_fd = open(old_path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (old_fd < 0) return LOST_ATTRIBUTES | LOST_ACL;
  unsigned lost = 0;
  if (attr_copy_fd(old_path, old_fd, nullptr, new_fd, all_but_the_acl, nullptr) != 0) lost |= LOST_ATTRIBUTES;
  if (attr_copy_fd(old_path, old_fd, nullptr, new_fd, the_acl_alone, nullptr) != 0) lost |= LOST_ACL;
  close(old_fd);
  return lost;
}

}  // namespace plat::posix
