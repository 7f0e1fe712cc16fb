// gridwave -s on Windows writes the bytes it writes on every system: the
// session of a four-sample waveform is the ZIP archive of its reasoned
// entries, with no LF of the metadata or of the floats turned into CR LF.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <string>

#include "convert/gridwave/zip_store.h"
#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace {

std::string le_float(double volts) {
  const uint32_t bits = std::bit_cast<uint32_t>(static_cast<float>(volts));
  std::string bytes;
  for (unsigned shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((bits >> shift) & 0xFF);
  return bytes;
}

TEST(Session, IsTheSameArchiveOfTheSameEntries) {
  TempDir dir;
  // CH1 at 10 mV per division (0.000390625 V per code), 1 ms per division
  // (51200 samples a second); codes 128, 129, 127 and 160.
  dir.write("trace.wfm", "CURV CH1:01010D480200000480817FA000;");
  RunOptions options;
  options.cwd = dir.path();
  options.unset = {"UTILSET"};
  RunResult run = run_program({std::string(Q57_BIN_DIR) + "/gridwave", "-s", "trace"}, options);
  ASSERT_EQ(run.status, 0) << run.err;

  const double code = 0.01 / 25.6;
  ZipStore expected;
  ASSERT_TRUE(expected.add("version", "2"));
  ASSERT_TRUE(expected.add(
      "metadata", "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=51200\ntotal analog=1\nanalog1=CH1\n"));
  ASSERT_TRUE(expected.add("analog-1-1-1", le_float(0) + le_float(code) + le_float(-code) + le_float(32 * code)));
  EXPECT_EQ(dir.read("trace.sr"), std::string(expected.finish()));
}

}  // namespace
