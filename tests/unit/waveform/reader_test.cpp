// The waveform reader: every field, the channel rule, each error with its
// message and status.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/fake/fake.h"
#include "waveform/waveform.h"

namespace {

struct Read {
  int status = -1;  // -1: read without error
  std::string err;
  WaveSettings settings{};
  WaveRecord record{};
  char preamble[PREAMBLE_SIZE] = {};
  int16_t samples[MAX_SAMPLES] = {};
};

void read_text(const std::string& bytes, Read& r) {
  fake::reset();
  fake::set_file("w.wfm", bytes);
  r.record.preamble = r.preamble;
  r.record.samples = r.samples;
  plat::TextFile* in = plat::text_open_read("w.wfm");
  try {
    read_waveform(in, r.settings, r.record);
  } catch (const plat::ProcessEnd& e) {
    r.status = e.status;
  }
  plat::text_close(in);
  r.err = fake::err_text();
}

TEST(Reader, TheFourSampleChannelOneExample) {
  Read r;
  read_text("CURV CH1:01010D480200000480817FA000;", r);
  ASSERT_EQ(r.status, -1) << r.err;
  EXPECT_STREQ(r.preamble, "CURV CH1");
  EXPECT_EQ(r.settings.ch1_volts_div, 1);
  EXPECT_EQ(r.settings.ch1_coupling, 0);
  EXPECT_EQ(r.settings.ch2_volts_div, 1);
  EXPECT_EQ(r.settings.time_div, 13);
  EXPECT_EQ(r.settings.xy_mode, 0);
  EXPECT_EQ(r.settings.trig_mode, 0);
  EXPECT_EQ(r.settings.trig_source, 1);
  EXPECT_EQ(r.settings.trig_slope, 0);
  EXPECT_EQ(r.settings.trig_position, 1);
  EXPECT_EQ(r.settings.acq_mode, 0);
  EXPECT_EQ(r.settings.acq_flag1, 1);
  EXPECT_EQ(r.record.header_byte, 0);
  EXPECT_EQ(r.record.count, 4);
  EXPECT_EQ(std::vector<int16_t>(r.samples, r.samples + 4), (std::vector<int16_t>{128, 129, 127, 160}));
  EXPECT_EQ(r.record.trailer_byte, 0);
  EXPECT_EQ(r.record.channel, CHANNEL_1);
}

TEST(Reader, EveryBitOfTheSettingsBytes) {
  Read r;
  // byte1 0xE5: vdiv 5, coupling 2, flag6 1, invert 1; byte2 0x9A: vdiv 10, coupling 1, flag6 0, invert 1
  // byte3 0xBF: time 31, flag5 1, xy 0, flag7 1; byte4 0xFF: pos 3, slope 1, source 3, mode 7
  // byte5 0xBD: flag7 1, ref 0, flag5 1, flag4 1, mode 3, flag1 0, flag0 1
  read_text("CURV CH2:E59ABFFFBD7F0000FE;", r);
  ASSERT_EQ(r.status, -1) << r.err;
  const WaveSettings& s = r.settings;
  EXPECT_EQ(std::vector<int>({s.ch1_volts_div, s.ch1_coupling, s.ch1_flag6, s.ch1_invert}),
            std::vector<int>({5, 2, 1, 1}));
  EXPECT_EQ(std::vector<int>({s.ch2_volts_div, s.ch2_coupling, s.ch2_flag6, s.ch2_invert}),
            std::vector<int>({10, 1, 0, 1}));
  EXPECT_EQ(std::vector<int>({s.time_div, s.tb_flag5, s.xy_mode, s.tb_flag7}), std::vector<int>({31, 1, 0, 1}));
  EXPECT_EQ(std::vector<int>({s.trig_position, s.trig_slope, s.trig_source, s.trig_mode}),
            std::vector<int>({3, 1, 3, 7}));
  EXPECT_EQ(std::vector<int>({s.acq_flag7, s.ref_from_ch1, s.acq_flag5, s.acq_flag4}), std::vector<int>({1, 0, 1, 1}));
  EXPECT_EQ(std::vector<int>({s.acq_mode, s.acq_flag1, s.acq_flag0}), std::vector<int>({3, 0, 1}));
  EXPECT_EQ(r.record.header_byte, 0x7F);
  EXPECT_EQ(r.record.count, 0);
  EXPECT_EQ(r.record.trailer_byte, 0xFE);
  EXPECT_EQ(r.record.channel, CHANNEL_2);
}

TEST(Reader, ChannelRule) {
  struct Case {
    std::string file;
    int channel;  // -1: error -21
  };
  const std::vector<Case> cases = {
      {"CURV CH2:0101404802000000000;", 0},   // XY bit set wins over the name
      {":01014048020000000000", 0},           // empty preamble, XY
      {":01010D48020000000000", -1},          // empty preamble, not XY
      {"CURV REF3:01010D48400000000000", 1},  // acquired on channel 1
      {"CURV REF3:01010D48000000000000", 2},  // acquired on channel 2
      {"REFX:01010D48400000000000", 1},       // REF and any one character
      {"CURV REF:01010D48400000000000", -1},  // REF without the character
      {"CURV ch1:01010D48020000000000", -1},  // case-sensitive
      {"CH:01010D48020000000000", -1},        // too short
      {"XCH2:01010D48020000000000", 2},
  };
  for (const auto& c : cases) {
    Read r;
    read_text(c.file, r);
    if (c.channel < 0) {
      EXPECT_EQ(r.status, 235) << c.file;
      EXPECT_EQ(r.err, "Can't determine orig. acquisition channel\n") << c.file;
    } else {
      EXPECT_EQ(r.status, -1) << c.file << r.err;
      EXPECT_EQ(r.record.channel, c.channel) << c.file;
    }
  }
}

TEST(Reader, MalformedFiles) {
  struct Case {
    std::string file;
    int status;
    std::string err;
  };
  const std::string p40(40, 'P'), p41(41, 'P');
  const std::vector<Case> cases = {
      {p41 + ":01010D48020000000000", 245, "Error in input - Preamble never ends"},
      {p41, 245, "Error in input - Preamble never ends"},
      {p40, 241, "Premature end of input\n"},
      {"", 241, "Premature end of input\n"},
      {"CURV CH1:01010D480200000480817F", 241, "Premature end of input\n"},
      {"CURV CH1:01010D480200000480817FA00", 241, "Premature end of input\n"},  // one digit short of the trailer
      {"CURV CH1:01010D4802000004a0817FA000", 243, "Invalid character in input: a\n"},
      {"CURV CH1:01010D4802000004G0817FA000", 243, "Invalid character in input: G\n"},
      {"CURV CH1:01010D4802000004 0817FA000", 243, "Invalid character in input:  \n"},
      // A character that shows nothing readable: the message as it stands,
      // then a line that gives its code.
      {"CURV CH1:01010D4802000004\r\n0817FA000", 243,
       "Invalid character in input: \n\n(that character is code 0x0A)\n"},
      {std::string("CURV CH1:01010D4802000004\0"
                   "0817FA000",
                   35),
       243, "Invalid character in input: \n(that character is code 0x00)\n"},
      {"CURV CH1:01010D4802000004\x1B"
       "0817FA000",
       243, "Invalid character in input: \x1B\n(that character is code 0x1B)\n"},
      {"CURV CH1:01010D4802000004\xE9"
       "0817FA000",
       243, "Invalid character in input: \xE9\n(that character is code 0xE9)\n"},
      {"CURV CH1:01010D480200;", 243, "Invalid character in input: ;\n"},
      {"CURV CH1:01010D48020004010000", 237, "Input file not waveform data\n"},  // count 1025
  };
  for (const auto& c : cases) {
    Read r;
    read_text(c.file, r);
    EXPECT_EQ(r.status, c.status) << c.file;
    EXPECT_EQ(r.err, c.err) << c.file;
  }
}

TEST(Reader, BoundaryFilesThatRead) {
  const std::string p40 = "CURV CH1" + std::string(32, 'P');  // 40 characters, not ending in a channel
  Read r;
  read_text(std::string(32, 'P') + "CURV CH1:01010D48020000000000", r);
  EXPECT_EQ(r.status, -1) << r.err;
  EXPECT_EQ(std::string(r.preamble).size(), 40u);

  read_text("CURV CH1:01010D4802000000AB", r);  // count 0: the next byte is the trailer
  EXPECT_EQ(r.status, -1) << r.err;
  EXPECT_EQ(r.record.count, 0);
  EXPECT_EQ(r.record.trailer_byte, 0xAB);

  // 1024 samples fill the buffer exactly; whatever follows the trailer is never read.
  std::string samples;
  for (int i = 0; i < 1024; ++i) samples += (i % 2) ? "FF" : "01";
  read_text("CURV REF1:01010D4842000400" + samples + "00;garbage", r);
  EXPECT_EQ(r.status, -1) << r.err;
  EXPECT_EQ(r.record.count, 1024);
  EXPECT_EQ(r.samples[1022], 1);
  EXPECT_EQ(r.samples[1023], 255);
}

// Each settings byte's fields share out its eight bits, none twice, and a
// value written into its field reads back alone.
TEST(SettingsFields, EachByteSharedOutWithoutOverlap) {
  struct Byte {
    const char* name;
    std::vector<SettingsField> fields;
  };
  const Byte bytes[] = {
      {"channel", {VOLTS_DIV_FIELD, COUPLING_FIELD, CHANNEL_FLAG6_FIELD, INVERT_FIELD}},
      {"time base", {TIME_DIV_FIELD, TB_FLAG5_FIELD, XY_MODE_FIELD, TB_FLAG7_FIELD}},
      {"trigger", {TRIG_MODE_FIELD, TRIG_SOURCE_FIELD, TRIG_SLOPE_FIELD, TRIG_POSITION_FIELD}},
      {"acquisition",
       {ACQ_FLAG0_FIELD, ACQ_FLAG1_FIELD, ACQ_MODE_FIELD, ACQ_FLAG4_FIELD, ACQ_FLAG5_FIELD, REF_FROM_CH1_FIELD,
        ACQ_FLAG7_FIELD}},
  };
  for (const Byte& byte : bytes) {
    int taken = 0;
    for (const SettingsField& field : byte.fields) {
      const int mask = field_bits(field_values(field) - 1, field);
      EXPECT_EQ(taken & mask, 0) << byte.name << " bit " << field.shift;
      taken |= mask;
      for (int value = 0; value < field_values(field); ++value) {
        EXPECT_EQ(field_of(field_bits(value, field), field), value) << byte.name << " bit " << field.shift;
        EXPECT_EQ(field_of(0xFF ^ field_bits(value, field), field), field_values(field) - 1 - value) << byte.name;
      }
      EXPECT_EQ(field_bits(field_values(field), field), 0) << "a value too big spills into no other field";
    }
    EXPECT_EQ(taken, 0xFF) << byte.name;
  }
}

TEST(Tables, EntriesAndValuesWithoutOne) {
  EXPECT_EQ(volts_div_entry(0).volts_code, 0.000195313);
  EXPECT_STREQ(volts_div_entry(0).name, "5 mV");
  EXPECT_EQ(volts_div_entry(1).volts_code, 0.01 / 25.6);
  EXPECT_STREQ(volts_div_entry(15).name, "500V");
  EXPECT_EQ(time_div_entry(13).seconds_sample, 0.001 / 51.2);
  EXPECT_EQ(time_div_entry(13).seconds_sample, 1.953125e-05);
  EXPECT_STREQ(time_div_entry(26).name, "20s");
  EXPECT_STREQ(time_div_entry(27).name, "?");
  EXPECT_EQ(time_div_entry(31).seconds_div, 0.0);
  EXPECT_STREQ(trig_mode_name(3), "SSEQ");
  EXPECT_STREQ(trig_mode_name(4), "?");
  EXPECT_STREQ(trig_position_name(2), "PRE");
  EXPECT_STREQ(trig_position_name(3), "?");
  EXPECT_STREQ(acq_mode_name(3), "CONTENV");
  EXPECT_STREQ(coupling_name(2), "GND");
  EXPECT_STREQ(trig_source_name(0), "VERT");
  EXPECT_STREQ(trig_slope_name(1), "-");
  EXPECT_STREQ(invert_name(1), "ON");
}

}  // namespace
