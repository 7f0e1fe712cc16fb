// Line errors into received words: the terminal's marks (PARMRK) decoded
// read by read, with the driver's counts of the same read, and on a real
// pseudo-terminal a 0xFF that the terminal doubles arriving once.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/posix/posix_backend.h"
#include "platform/serial.h"
#include "tests/support/pseudo_terminal.h"

namespace {

using plat::posix::CountedErrors;
using plat::posix::LineErrorCounts;

constexpr uint16_t FRAMING = plat::SERIAL_FRAMING;
constexpr uint16_t PARITY = plat::SERIAL_PARITY;
constexpr uint16_t BREAK = plat::SERIAL_BREAK;
constexpr uint16_t OVERRUN = plat::SERIAL_OVERRUN;
constexpr CountedErrors NOT_COUNTED{{}, false};
constexpr CountedErrors NOTHING_COUNTED{{}, true};

CountedErrors counted(uint64_t frame, uint64_t parity, uint64_t breaks, uint64_t overrun) {
  return {LineErrorCounts{frame, parity, breaks, overrun}, true};
}

struct Read {
  std::string bytes;
  CountedErrors counted;
};

struct DecodeCase {
  const char* name;
  bool parity;
  std::vector<Read> reads;
  std::vector<uint16_t> words;
};

void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.name; }

class Decode : public testing::TestWithParam<DecodeCase> {};

TEST_P(Decode, EachCharacterWithTheErrorItCameWith) {
  const DecodeCase& c = GetParam();
  plat::posix::MarkDecoder decoder;
  std::vector<uint16_t> got;
  for (const Read& r : c.reads) {
    std::vector<uint16_t> words(r.bytes.size() + 1, 0xDEAD);
    const std::size_t n = plat::posix::decode_line_errors(decoder, reinterpret_cast<const uint8_t*>(r.bytes.data()),
                                                          r.bytes.size(), c.parity, r.counted, words.data());
    ASSERT_LE(n, r.bytes.size() + 1);
    got.insert(got.end(), words.begin(), words.begin() + static_cast<std::ptrdiff_t>(n));
  }
  EXPECT_EQ(got, c.words);
}

const std::string MARK("\xFF\x00", 2);

INSTANTIATE_TEST_SUITE_P(
    Marks, Decode,
    testing::Values(
        DecodeCase{"Plain", false, {{"AB;", NOT_COUNTED}}, {'A', 'B', ';'}},
        DecodeCase{"DoubledFFIsOneFF",
                   false,
                   {{"A\xFF\xFF"
                     "B",
                     NOT_COUNTED}},
                   {'A', 0xFF, 'B'}},
        DecodeCase{"FramingMarkWithoutParity", false, {{"A" + MARK + "B", NOT_COUNTED}}, {'A', FRAMING | 'B'}},
        DecodeCase{"MarkOnAParityLineIsParity", true, {{MARK + "B", NOT_COUNTED}}, {PARITY | 'B'}},
        DecodeCase{"MarkOnAParityLineCountedAsFraming", true, {{MARK + "B", counted(1, 0, 0, 0)}}, {FRAMING | 'B'}},
        DecodeCase{"MarkedFFIsNotDoubled",
                   false,
                   {{MARK + "\xFF"
                            "A",
                     counted(1, 0, 0, 0)}},
                   {FRAMING | 0xFF, 'A'}},
        DecodeCase{
            "BreakWithoutCounts", false, {{"A" + MARK + std::string(1, '\0'), NOT_COUNTED}}, {'A', BREAK | FRAMING}},
        DecodeCase{"BreakCounted", false, {{MARK + std::string(1, '\0') + "A", counted(0, 0, 1, 0)}}, {BREAK, 'A'}},
        DecodeCase{
            "MarkedNulCountedAsFraming", false, {{MARK + std::string(1, '\0'), counted(1, 0, 0, 0)}}, {FRAMING | 0x00}},
        // cdc-acm counts framing errors it cannot place: the whole read.
        DecodeCase{"CountedWithoutMarks",
                   false,
                   {{"AB", counted(1, 0, 0, 0)}, {"C", NOTHING_COUNTED}},
                   {FRAMING | 'A', FRAMING | 'B', 'C'}},
        DecodeCase{"CountsOfMarkedErrorsAddNothing",
                   false,
                   {{MARK + "A" + MARK + "B" + "C", counted(2, 0, 0, 0)}},
                   {FRAMING | 'A', FRAMING | 'B', 'C'}},
        // Once the driver is seen to mark framing errors, one counted just
        // before its mark is read is told by the mark alone.
        DecodeCase{"ACountAheadOfItsMark",
                   false,
                   {{MARK + "A", counted(1, 0, 0, 0)}, {"BC", counted(1, 0, 0, 0)}, {MARK + "D", NOTHING_COUNTED}},
                   {FRAMING | 'A', 'B', 'C', FRAMING | 'D'}},
        DecodeCase{"BreaksMarkedFramingCounted",
                   false,
                   {{MARK + std::string(1, '\0'), counted(0, 0, 1, 0)}, {"AB", counted(1, 0, 0, 0)}},
                   {BREAK, FRAMING | 'A', FRAMING | 'B'}},
        DecodeCase{"OverrunOnTheFirstWordOfTheRead", false, {{"AB", counted(0, 0, 0, 3)}}, {OVERRUN | 'A', 'B'}},
        DecodeCase{"DoubledFFSplitBetweenReads",
                   false,
                   {{"A\xFF", NOT_COUNTED},
                    {"\xFF"
                     "B",
                     NOT_COUNTED}},
                   {'A', 0xFF, 'B'}},
        DecodeCase{"MarkSplitBetweenReads",
                   false,
                   {{"A\xFF", NOT_COUNTED}, {std::string(1, '\0'), NOT_COUNTED}, {"B", NOT_COUNTED}},
                   {'A', FRAMING | 'B'}},
        DecodeCase{"CountsOfAReadWithoutWordsGoToTheNext",
                   false,
                   {{"\xFF", counted(0, 0, 0, 1)},
                    {"\xFF"
                     "A",
                     NOTHING_COUNTED}},
                   {OVERRUN | 0xFF, 'A'}},
        // Never written by the terminal: kept as it came, one word more
        // than the read's bytes.
        DecodeCase{"StrayFF", false, {{"\xFF", NOT_COUNTED}, {"A", NOT_COUNTED}}, {0xFF, 'A'}}),
    [](const auto& info) { return std::string(info.param.name); });

// The terminal itself doubles a 0xFF that comes as data once PARMRK is set;
// the service word has it once, also when a read ends between the two.
TEST(PtyLine, A0xFFDataByteIsReceivedOnce) {
  PseudoTerminal line;
  ASSERT_TRUE(line.ready());
  const int master = line.master();
  for (const char* name : {"UTILCOM2", "UTILCOM3", "UTILCOM4"}) setenv(name, "", 1);
  setenv("UTILCOM1", line.device().c_str(), 1);
  plat::serial_close_and_find_ports();
  plat::serial_init(0, 0xE3);
  termios t;
  ASSERT_EQ(tcgetattr(master, &t), 0);
  EXPECT_EQ(t.c_iflag & (INPCK | PARMRK), static_cast<tcflag_t>(INPCK | PARMRK));
  EXPECT_EQ(t.c_iflag & (IGNPAR | IGNBRK | BRKINT | ISTRIP), 0u);
  // 'A' and 200 of 0xFF: 401 bytes once doubled, so the first read of 256
  // ends on the first half of a pair.
  const std::string sent = "A" + std::string(200, '\xFF') + ";";
  ASSERT_EQ(write(master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
  std::string got;
  for (int tries = 0; tries < 2000 && got.size() < sent.size(); ++tries) {
    if (!(plat::serial_status(0) & plat::SERIAL_DATA_READY)) {
      usleep(1000);
      continue;
    }
    const uint16_t word = plat::serial_receive(0);
    if (word & plat::SERIAL_TIMEOUT) continue;  // only half a pair was read
    ASSERT_EQ(word & 0xFF00, 0) << "an error bit on character " << got.size();
    got += static_cast<char>(word);
  }
  EXPECT_EQ(got, sent);
  line.hang_up();
  setenv("UTILCOM1", "", 1);
  plat::serial_close_and_find_ports();
}

}  // namespace
