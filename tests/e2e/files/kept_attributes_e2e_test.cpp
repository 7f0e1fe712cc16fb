// What a replaced output keeps of the file it replaces: its mode, its owner
// and group where the user may give them, its extended attributes and its
// access control list; and a note line for each that it cannot keep.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/golden_files.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
constexpr gid_t SHARED_GROUP = 5678;  // the ordinary user is in it
constexpr gid_t OTHER_GROUP = 5679;   // the ordinary user is not
constexpr const char* SETPRIV = "/usr/bin/setpriv";
constexpr const char* SETFACL = "/usr/bin/setfacl";
constexpr const char* ACCESS_ACL = "system.posix_acl_access";

// The value of one extended attribute, or "(none)".
std::string attribute(const std::string& path, const char* name) {
  std::array<char, 512> value{};
  ssize_t n = getxattr(path.c_str(), name, value.data(), value.size());
  return n < 0 ? "(none)" : std::string(value.data(), static_cast<std::size_t>(n));
}

struct KeptCase {
  const char* name;
  bool as_nobody;  // run as an ordinary user (nobody, in SHARED_GROUP)
  uid_t owner;
  gid_t group;
  mode_t mode;
  std::string setfacl;    // an ACL entry given to the old file, or ""
  const char* attribute;  // an extended attribute given to it, or nullptr
  // What the new file has afterwards, and the notes.
  uid_t owner_after;
  gid_t group_after;
  std::string err;
};
void PrintTo(const KeptCase& c, std::ostream* os) { *os << c.name; }

const std::string NOTE = "Note: t.txt: the replaced file's ";
const std::vector<KeptCase> KEPT_CASES = {
    {"OwnerGroupAndModeAsRoot", false, 1234, SHARED_GROUP, 0640, "", nullptr, 1234, SHARED_GROUP, ""},
    {"AnAccessControlList", false, 0, 0, 0640, "u:nobody:rw-", nullptr, 0, 0, ""},
    {"AUserAttribute", false, 0, 0, 0644, "", "user.origin", 0, 0, ""},
    {"ATrustedAttribute", false, 0, 0, 0644, "", "trusted.origin", 0, 0, ""},
    {"TheGroupOfASharedFile", true, 0, SHARED_GROUP, 0664, "", nullptr, NOBODY, SHARED_GROUP,
     NOTE + "owner could not be kept\n"},
    {"AGroupTheUserIsNotIn", true, 0, OTHER_GROUP, 0666, "", nullptr, NOBODY, NOGROUP,
     NOTE + "owner could not be kept\n" + NOTE + "group could not be kept\n"},
    {"TheirOwnFileWithAnAcl", true, NOBODY, NOGROUP, 0640, "u:root:rw-", "user.origin", NOBODY, NOGROUP, ""},
};

class ReplacedFile : public testing::TestWithParam<KeptCase> {};

TEST_P(ReplacedFile, KeepsWhatItHadOrSaysWhatItLost) {
  const KeptCase& c = GetParam();
  if (c.as_nobody && (geteuid() != 0 || access(SETPRIV, X_OK) != 0))
    GTEST_SKIP() << "running as an ordinary user needs root and " << SETPRIV;
  if (!c.as_nobody && geteuid() != 0) GTEST_SKIP() << "giving a file another owner needs root";
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  dir.write("in.wfm", test_waveform("ch1_four"));
  ASSERT_EQ(chmod(dir.file("in.wfm").c_str(), 0644), 0);
  const std::string old = dir.file("t.txt");
  dir.write("t.txt", "old table");
  ASSERT_EQ(chown(old.c_str(), c.owner, c.group), 0);
  ASSERT_EQ(chmod(old.c_str(), c.mode), 0);
  if (!c.setfacl.empty()) {
    RunResult acl = run_program({SETFACL, "-m", c.setfacl, old});
    if (acl.status != 0) GTEST_SKIP() << "no access control lists here (" << SETFACL << "): " << acl.err;
  }
  if (c.attribute && setxattr(old.c_str(), c.attribute, "kept", 4, 0) != 0)
    GTEST_SKIP() << "no " << c.attribute << " attributes on this file system: " << std::strerror(errno);
  const std::string acl_before = attribute(old, ACCESS_ACL);
  struct stat before;
  ASSERT_EQ(stat(old.c_str(), &before), 0);

  std::vector<std::string> line = {program_path("gridwave"), "in.wfm", "t.txt"};
  if (c.as_nobody)
    line.insert(line.begin(), {SETPRIV, "--reuid=65534", "--regid=65534", "--groups=" + std::to_string(SHARED_GROUP)});
  RunOptions opts;
  opts.cwd = dir.path();
  RunResult run = run_program(line, opts);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, c.err);
  EXPECT_EQ(dir.read("t.txt"), golden_text("ch1_four.txt")) << "replaced";

  struct stat after;
  ASSERT_EQ(stat(old.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino) << "a new file";
  EXPECT_EQ(after.st_uid, c.owner_after);
  EXPECT_EQ(after.st_gid, c.group_after);
  EXPECT_EQ(after.st_mode & 07777, before.st_mode & 07777) << "the mode, the ACL's mask in the group bits";
  EXPECT_EQ(attribute(old, ACCESS_ACL), acl_before);
  if (c.attribute) {
    EXPECT_EQ(attribute(old, c.attribute), "kept");
  }
}

INSTANTIATE_TEST_SUITE_P(Kept, ReplacedFile, testing::ValuesIn(KEPT_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A new output in a directory with a default access control list gets what
// the list gives any new file, as a file that touch makes there does: the
// list's entries and its mask, rw- where the list's group entry is rw-.
TEST(NewFile, TakesTheDirectorysDefaultAclAsTouchMakesIt) {
  TempDir dir;
  dir.write("in.wfm", test_waveform("ch1_four"));
  const std::string shared = dir.path() + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0775), 0);
  RunResult acl = run_program({SETFACL, "-d", "-m", "u::rw-,g::rw-,o::r--,u:nobody:rw-", shared});
  if (acl.status != 0) GTEST_SKIP() << "no default access control lists here (" << SETFACL << "): " << acl.err;
  RunResult touch = run_program({"/usr/bin/touch", shared + "/touched.txt"});
  ASSERT_EQ(touch.status, 0) << touch.err;
  RunOptions opts;
  opts.cwd = dir.path();
  RunResult run = run_program({program_path("gridwave"), "in.wfm", "shared/t.txt"}, opts);
  ASSERT_EQ(run.status, 0) << run.err;

  struct stat touched, made;
  ASSERT_EQ(stat((shared + "/touched.txt").c_str(), &touched), 0);
  ASSERT_EQ(stat((shared + "/t.txt").c_str(), &made), 0);
  EXPECT_EQ(made.st_mode & 07777, touched.st_mode & 07777) << "the mode, the ACL's mask in the group bits";
  EXPECT_EQ(made.st_mode & 0070, 0060u) << "the mask rw-";
  EXPECT_EQ(attribute(shared + "/t.txt", ACCESS_ACL), attribute(shared + "/touched.txt", ACCESS_ACL));
}

}  // namespace
