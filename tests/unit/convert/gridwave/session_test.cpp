// gridwave's sigrok sessions on the fake platform: the sample rate of every
// time base, and each session's entries read back out of its ZIP bytes: the
// names in order, the version, the metadata text and each channel's floats,
// reasoned from the waveform's settings and samples.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "convert/gridwave/gridwave.h"
#include "convert/gridwave/sigrok_session.h"
#include "convert/gridwave/zip_store.h"
#include "driver/errors.h"
#include "platform/process.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake_tool_run.h"
#include "tests/support/golden_files.h"

namespace {

// --- the sample rate ---

struct RateCase {
  int time_div;
  std::optional<uint64_t> hertz;
};

// 51.2 samples per division: whole hertz from 50 ns to 0.2 s per division.
const std::array<RateCase, 34> RATE_CASES = {{
    {0, 1'024'000'000},
    {1, 512'000'000},
    {2, 256'000'000},
    {3, 102'400'000},
    {4, 51'200'000},
    {5, 25'600'000},
    {6, 10'240'000},
    {7, 5'120'000},
    {8, 2'560'000},
    {9, 1'024'000},
    {10, 512'000},
    {11, 256'000},
    {12, 102'400},
    {13, 51'200},
    {14, 25'600},
    {15, 10'240},
    {16, 5'120},
    {17, 2'560},
    {18, 1'024},
    {19, 512},
    {20, 256},
    // 102.4, 51.2, 25.6, 10.24, 5.12 and 2.56 Hz
    {21, std::nullopt},
    {22, std::nullopt},
    {23, std::nullopt},
    {24, std::nullopt},
    {25, std::nullopt},
    {26, std::nullopt},
    // no table entry
    {27, std::nullopt},
    {28, std::nullopt},
    {29, std::nullopt},
    {30, std::nullopt},
    {31, std::nullopt},
    {-1, std::nullopt},
    {32, std::nullopt},
}};

TEST(SessionSampleRate, IsWholeHertzOrNone) {
  for (const RateCase& c : RATE_CASES)
    EXPECT_EQ(session_sample_rate(c.time_div), c.hertz) << "time base " << c.time_div;
}

// --- the archive read back ---

uint32_t le(const std::string& bytes, std::size_t at, int size) {
  uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes.at(at + i));
  return value;
}

struct Entry {
  std::string name;
  std::string data;
};

// The entries in the central directory's order, each checked against its
// local header and its CRC.
std::vector<Entry> read_zip(const std::string& zip) {
  std::vector<Entry> entries;
  if (zip.size() < ZIP_END_RECORD_SIZE) {
    ADD_FAILURE() << "too short for an end record: " << zip.size();
    return entries;
  }
  const std::size_t end = zip.size() - ZIP_END_RECORD_SIZE;
  EXPECT_EQ(le(zip, end, 4), 0x06054b50u);
  const uint32_t count = le(zip, end + 10, 2);
  std::size_t at = le(zip, end + 16, 4);
  EXPECT_EQ(at + le(zip, end + 12, 4), end) << "the directory ends where the end record begins";
  for (uint32_t i = 0; i < count; ++i) {
    EXPECT_EQ(le(zip, at, 4), 0x02014b50u);
    const uint32_t crc = le(zip, at + 16, 4), size = le(zip, at + 24, 4), name_size = le(zip, at + 28, 2);
    const uint32_t local = le(zip, at + 42, 4);
    const std::string name = zip.substr(at + ZIP_CENTRAL_HEADER_SIZE, name_size);
    EXPECT_EQ(le(zip, local, 4), 0x04034b50u) << name;
    EXPECT_EQ(zip.substr(local + 6, 24), zip.substr(at + 8, 24)) << name << ": local and central fields differ";
    const std::string data = zip.substr(local + ZIP_LOCAL_HEADER_SIZE + name_size, size);
    EXPECT_EQ(zip_crc32(data), crc) << name;
    entries.push_back({name, data});
    at += ZIP_CENTRAL_HEADER_SIZE + name_size;
  }
  return entries;
}

std::vector<float> floats(const std::string& data) {
  std::vector<float> values;
  for (std::size_t at = 0; at + 4 <= data.size(); at += 4) values.push_back(std::bit_cast<float>(le(data, at, 4)));
  EXPECT_EQ(data.size() % 4, 0u);
  return values;
}

std::string metadata(uint64_t rate, const std::vector<std::string>& names) {
  std::string text = "[global]\nsigrok version=0.5.2\n\n[device 1]\nsamplerate=" + std::to_string(rate) +
                     "\ntotal analog=" + std::to_string(names.size()) + "\n";
  for (std::size_t i = 0; i < names.size(); ++i) text += "analog" + std::to_string(i + 1) + "=" + names[i] + "\n";
  return text;
}

struct SessionCase {
  const char* waveform;  // in tests/support/waveforms
  uint64_t rate;
  std::vector<std::string> names;
  std::vector<std::vector<float>> channels;  // the volts, as floats
};

// Volts per code: the volts per division over 25.6.
constexpr double V10M = 0.01 / 25.6, V20M = 0.02 / 25.6, V01 = 0.1 / 25.6, V02 = 0.2 / 25.6;
constexpr double V05 = 0.5 / 25.6, V1 = 1 / 25.6;

float f(double volts) { return static_cast<float>(volts); }

const std::vector<SessionCase>& session_cases() {
  // ch2_five: codes 0, 255, 128, 64, 192 at 0.5 V/div (inverted on the
  // screen, not in volts). xy_six and xy_odd: Y codes 128, 0, 192 at 0.2 V/div (zero at 128), X
  // codes 128, 255, 64 at 0.1 V/div (from 0); xy_odd's lone seventh value is
  // no pair. xy_x_zero_513: 256 pairs of Y 144 and X 112 before the X place
  // of the pair at 512 ends the curve.
  static const std::vector<SessionCase> cases = {
      {"ch1_four", 51'200, {"CH1"}, {{0, f(V10M), f(-V10M), f(32 * V10M)}}},
      {"ch2_five", 102'400, {"CH2"}, {{f(-128 * V05), f(127 * V05), 0, f(-64 * V05), f(64 * V05)}}},
      {"ref2_from_ch2", 25'600, {"REF2"}, {{f(-112 * V20M), 0, f(112 * V20M), f(V20M)}}},
      {"count_zero", 51'200, {"CH1"}, {{}}},
      {"xy_six",
       51'200,
       {"X_CH1", "Y_CH2"},
       {{f(128 * V01), f(255 * V01), f(64 * V01)}, {0, f(-128 * V02), f(64 * V02)}}},
      {"xy_odd",
       51'200,
       {"X_CH1", "Y_CH2"},
       {{f(128 * V01), f(255 * V01), f(64 * V01)}, {0, f(-128 * V02), f(64 * V02)}}},
      {"xy_x_zero_513",
       51'200,
       {"X_CH1", "Y_CH2"},
       {std::vector<float>(256, f(112 * V1)), std::vector<float>(256, f(16 * V05))}},
  };
  return cases;
}

// The version, the metadata of rate and names, and a channel entry of
// floats a name, in order.
void expect_session(const std::string& zip, uint64_t rate, const std::vector<std::string>& names,
                    const std::vector<std::vector<float>>& channels) {
  const std::vector<Entry> entries = read_zip(zip);
  ASSERT_EQ(entries.size(), 2 + names.size());
  EXPECT_EQ(entries[0].name, "version");
  EXPECT_EQ(entries[0].data, "2");
  EXPECT_EQ(entries[1].name, "metadata");
  EXPECT_EQ(entries[1].data, metadata(rate, names));
  for (std::size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(entries[2 + i].name, "analog-1-" + std::to_string(i + 1) + "-1");
    EXPECT_EQ(floats(entries[2 + i].data), channels.at(i)) << names[i];
  }
}

class Session : public OnFakePlatform<SessionCase> {};

TEST_P(Session, HoldsTheVersionMetadataAndEachChannelsFloats) {
  const SessionCase& c = GetParam();
  fake::set_file("in.wfm", test_waveform(c.waveform));
  ASSERT_EQ(run_on_fake(GRIDWAVE_TOOL, {"gridwave", "-s", "in"}), 0) << fake::err_text();
  EXPECT_EQ(fake::err_text(), "");
  expect_session(fake::file("in.sr").value_or(""), c.rate, c.names, c.channels);
}

INSTANTIATE_TEST_SUITE_P(Waveforms, Session, testing::ValuesIn(session_cases()),
                         [](const auto& info) { return std::string(info.param.waveform); });

struct RefusalCase {
  const char* waveform;
  std::string message;
};

// A time base without a whole rate: its message and status, nothing written
// and the old file as it was.
TEST(SessionRefusal, LeavesTheOldFileAsItWas) {
  const std::vector<RefusalCase> cases = {
      {"ref3_from_ch1",
       "No whole sample rate for a session: 1s per division is 51.2 samples a second; -c writes a CSV\n"},
      {"unknown_time_base", "No whole sample rate for a session: time base 31 has no table entry; -c writes a CSV\n"},
  };
  for (const RefusalCase& c : cases) {
    fake::reset();
    fake::set_file("in.wfm", test_waveform(c.waveform));
    fake::set_file("old.sr", "old bytes");
    EXPECT_EQ(run_on_fake(GRIDWAVE_TOOL, {"gridwave", "in", "old.sr"}), E_SESSION_RATE & 0xFF) << c.waveform;
    EXPECT_EQ(fake::err_text(), c.message);
    EXPECT_EQ(fake::file("old.sr"), std::string("old bytes")) << c.waveform;
    EXPECT_EQ(fake::file_names(), (std::vector<std::string>{"in.wfm", "old.sr"})) << c.waveform;
  }
  fake::reset();
}

// --- several waveforms in one session ---

// ch1_four as channel 2 (settings byte 2 is byte 1's 10 mV per division),
// and a three-sample CH1 at 1 ms per division, as long as xy_six's pairs.
const std::string CH2_FOUR = "CURV CH2:01010D480200000480817FA000;";
const std::string CH1_THREE = "CURV CH1:01010D48020000038081C000;";

struct GatherCase {
  const char* label;
  std::vector<std::string> waveforms;  // in.0.wfm, in.1.wfm, ... in this order
  std::vector<std::string> names;
  std::vector<std::vector<float>> channels;
};

const std::vector<float> CH1_FOUR_VOLTS = {0, f(V10M), f(-V10M), f(32 * V10M)};
const std::vector<float> XY_SIX_X = {f(128 * V01), f(255 * V01), f(64 * V01)};
const std::vector<float> XY_SIX_Y = {0, f(-128 * V02), f(64 * V02)};

const std::vector<GatherCase>& gather_cases() {
  static const std::vector<GatherCase> cases = {
      {"ch1_and_ch2", {test_waveform("ch1_four"), CH2_FOUR}, {"CH1", "CH2"}, {CH1_FOUR_VOLTS, CH1_FOUR_VOLTS}},
      {"ch2_and_ch1", {CH2_FOUR, test_waveform("ch1_four")}, {"CH2", "CH1"}, {CH1_FOUR_VOLTS, CH1_FOUR_VOLTS}},
      {"one_source_twice",
       {test_waveform("ch1_four"), test_waveform("ch1_four")},
       {"CH1", "CH1_2"},
       {CH1_FOUR_VOLTS, CH1_FOUR_VOLTS}},
      {"xy_and_ch1",
       {test_waveform("xy_six"), CH1_THREE},
       {"X_CH1", "Y_CH2", "CH1"},
       {XY_SIX_X, XY_SIX_Y, {0, f(V10M), f(64 * V10M)}}},
      {"xy_twice",
       {test_waveform("xy_six"), test_waveform("xy_six")},
       {"X_CH1", "Y_CH2", "X_CH1_2", "Y_CH2_2"},
       {XY_SIX_X, XY_SIX_Y, XY_SIX_X, XY_SIX_Y}},
      {"ten",
       std::vector<std::string>(SESSION_WAVES_MAX, test_waveform("ch1_four")),
       {"CH1", "CH1_2", "CH1_3", "CH1_4", "CH1_5", "CH1_6", "CH1_7", "CH1_8", "CH1_9", "CH1_10"},
       std::vector<std::vector<float>>(SESSION_WAVES_MAX, CH1_FOUR_VOLTS)},
  };
  return cases;
}

std::vector<std::string> gridwave_of_inputs(std::size_t count, const std::vector<std::string>& before,
                                            const std::string& output) {
  std::vector<std::string> args = {"gridwave"};
  args.insert(args.end(), before.begin(), before.end());
  for (std::size_t i = 0; i < count; ++i) args.push_back("in." + std::to_string(i) + ".wfm");
  args.push_back(output);
  return args;
}

class GatheredSession : public OnFakePlatform<GatherCase> {};

// By -s and by the output's name alike: a channel each, in the order of
// the inputs.
TEST_P(GatheredSession, HoldsEveryInputsChannelsInOrder) {
  const GatherCase& c = GetParam();
  for (std::size_t i = 0; i < c.waveforms.size(); ++i)
    fake::set_file("in." + std::to_string(i) + ".wfm", c.waveforms[i]);
  for (const auto& args : {gridwave_of_inputs(c.waveforms.size(), {"-s"}, "both"),
                           gridwave_of_inputs(c.waveforms.size(), {}, "both.sr")}) {
    fake::remove_file("both.sr");
    ASSERT_EQ(run_on_fake(GRIDWAVE_TOOL, args), 0) << fake::err_text();
    EXPECT_EQ(fake::err_text(), "");
    expect_session(fake::file("both.sr").value_or(""), 51'200, c.names, c.channels);
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, GatheredSession, testing::ValuesIn(gather_cases()),
                         [](const auto& info) { return std::string(info.param.label); });

struct MismatchCase {
  std::vector<std::string> waveforms;
  int status;
  std::string message;
};

// Waveforms that do not fit one session: the status, a message that names
// both files (the first and the one that differs), nothing written.
TEST(GatheredSessionRefusal, NamesBothFilesAndLeavesTheOldFile) {
  const std::vector<MismatchCase> cases = {
      {{test_waveform("ch1_four"), test_waveform("ref2_from_ch2")},
       233,
       "Waveforms differ for one session: in.0.wfm is at 1ms per division, in.1.wfm at 2ms per division\n"},
      {{test_waveform("ch1_four"), CH2_FOUR, test_waveform("ch2_five")},
       233,
       "Waveforms differ for one session: in.0.wfm is at 1ms per division, in.2.wfm at 0.5ms per division\n"},
      {{test_waveform("ch1_four"), test_waveform("count_zero")},
       233,
       "Waveforms differ for one session: in.0.wfm has 4 samples a channel, in.1.wfm 0\n"},
      {{test_waveform("ch1_four"), test_waveform("xy_six")},
       233,
       "Waveforms differ for one session: in.0.wfm has 4 samples a channel, in.1.wfm 3\n"},
      {{test_waveform("ch1_four"), test_waveform("ref3_from_ch1")},
       234,
       "No whole sample rate for a session: in.1.wfm: 1s per division is 51.2 samples a second; -c writes a CSV\n"},
  };
  for (const MismatchCase& c : cases) {
    fake::reset();
    for (std::size_t i = 0; i < c.waveforms.size(); ++i)
      fake::set_file("in." + std::to_string(i) + ".wfm", c.waveforms[i]);
    fake::set_file("old.sr", "old bytes");
    EXPECT_EQ(run_on_fake(GRIDWAVE_TOOL, gridwave_of_inputs(c.waveforms.size(), {}, "old.sr")), c.status) << c.message;
    EXPECT_EQ(fake::err_text(), c.message);
    EXPECT_EQ(fake::file("old.sr"), std::string("old bytes"));
  }
  fake::reset();
}

// A run that ends on its second input leaves nothing of its first for the
// next run.
TEST(GatheredSessionRefusal, LeavesNoWaveformForTheNextRun) {
  fake::reset();
  fake::set_file("a.wfm", test_waveform("ch1_four"));
  fake::set_file("short.wfm", "CURV CH1:01010D48");
  EXPECT_EQ(run_on_fake(GRIDWAVE_TOOL, {"gridwave", "a", "short", "out.sr"}), E_PREMATURE_END & 0xFF);
  fake::reset();
  fake::set_file("b.wfm", CH2_FOUR);
  ASSERT_EQ(run_on_fake(GRIDWAVE_TOOL, {"gridwave", "-s", "b"}), 0) << fake::err_text();
  expect_session(fake::file("b.sr").value_or(""), 51'200, {"CH2"}, {CH1_FOUR_VOLTS});
  fake::reset();
}

// A waveform kept for a session takes the place of the last run's: a
// shorter preamble ("REF1" after "CURV REF2") names its own source.
TEST(SessionSource, AShorterPreambleThanTheLastRunsNamesItsOwn) {
  fake::reset();
  fake::set_file("a.wfm", "CURV REF2:01010D480200000480817FA000;");
  ASSERT_EQ(run_on_fake(GRIDWAVE_TOOL, {"gridwave", "-s", "a"}), 0) << fake::err_text();
  expect_session(fake::file("a.sr").value_or(""), 51'200, {"REF2"}, {CH1_FOUR_VOLTS});
  fake::reset();
  fake::set_file("b.wfm", "REF1:01010D480200000480817FA000;");
  ASSERT_EQ(run_on_fake(GRIDWAVE_TOOL, {"gridwave", "-s", "b"}), 0) << fake::err_text();
  expect_session(fake::file("b.sr").value_or(""), 51'200, {"REF1"}, {CH1_FOUR_VOLTS});
  fake::reset();
}

// Waveforms of no file, as a caller other than the driver hands them, are
// named by their place.
TEST(SessionWaves, NamesAWaveWithoutAFileByItsPlace) {
  fake::reset();
  fake::set_file("a.wfm", test_waveform("ch1_four"));
  fake::set_file("b.wfm", test_waveform("count_zero"));
  struct Read {
    WaveSettings settings{};
    std::array<char, PREAMBLE_SIZE> preamble{};
    std::array<int16_t, MAX_SAMPLES> samples{};
    WaveRecord record{preamble.data(), 0, 0, 0, samples.data(), 0};
  };
  std::array<Read, 2> read;
  const std::array<const char*, 2> paths = {"a.wfm", "b.wfm"};
  for (std::size_t i = 0; i < read.size(); ++i) {
    plat::OwnedTextFile in(plat::text_open_read(paths[i]));
    ASSERT_TRUE(in);
    read_waveform(in.get(), read[i].settings, read[i].record);
  }
  const std::array<SessionWave, 2> waves = {
      {{&read[0].settings, &read[0].record, ""}, {&read[1].settings, &read[1].record, ""}}};
  plat::OwnedTextFile out(plat::text_create("out.sr"));
  int status = 0;
  try {
    write_session_waves(out.get(), waves);
  } catch (const plat::ProcessEnd& e) {
    status = e.status;
  }
  EXPECT_EQ(status, E_SESSION_MISMATCH & 0xFF);
  EXPECT_EQ(fake::err_text(), "Waveforms differ for one session: waveform 1 has 4 samples a channel, waveform 2 0\n");
  out.reset();
  fake::reset();
}

}  // namespace
