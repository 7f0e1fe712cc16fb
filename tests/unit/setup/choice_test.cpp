// One question: what is typed, what is echoed, and which answers are taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal.h"
#include "setup/questions.h"
#include "tests/unit/setup/fake_run.h"

namespace {

class AskChoice : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }

  FakeRun ask(std::string_view keys, const char* dflt, const char* current, bool use_default) {
    return run_with_keys(keys, [&] { answer = ask_choice(dflt, current, use_default); });
  }
  Answer answer;
};

TEST_F(AskChoice, WritesTheDefaultFormAndEchoesTheAnswer) {
  FakeRun run = ask("12\r", "0", "3", true);
  EXPECT_EQ(run.out, question_line("Default", "0") + "12");
  EXPECT_EQ(answer.view(), "12");
}

TEST_F(AskChoice, WritesTheCurrentFormWhenTheEntryWasRead) {
  FakeRun run = ask("\r", "0", "COM3", false);
  EXPECT_EQ(run.out, question_line("Current", "COM3") + "COM3");
  EXPECT_EQ(answer.view(), "COM3");
}

TEST_F(AskChoice, EmptyAnswerTakesTheShownTextAndWritesIt) {
  FakeRun run = ask("\r", "15", "", true);
  EXPECT_EQ(answer.view(), "15");
  EXPECT_EQ(run.out, question_line("Default", "15") + "15");
  // An empty current text stays empty.
  fake::reset();
  ask("\r", "0", "", false);
  EXPECT_EQ(answer.view(), "");
}

TEST_F(AskChoice, NoClearingWhenTheShownTextFillsTheLine) {
  std::string long_text(51, '1');
  FakeRun run = ask("\r", "0", long_text.c_str(), false);
  EXPECT_EQ(run.out, "\rCurrent: " + long_text + ";  Your selection: " + long_text);
}

TEST_F(AskChoice, BackspaceDropsTheLastCharacter) {
  std::string keys = {'\b', '5', '6', '\b', '\b', '\b', '7', '\r'};
  FakeRun run = ask(keys, "0", "", true);
  EXPECT_EQ(answer.view(), "7");
  // Backspace on an empty answer writes nothing.
  EXPECT_EQ(run.out, question_line("Default", "0") + "56\b \b\b \b7");
}

TEST_F(AskChoice, KeysOutsideBlankToLowerZAreIgnored) {
  std::string keys = {'{', '|', '}', '~', '\t', '\x7f', '\x01', '\xc1', '1', ' ', 'z', '\r'};
  keys.insert(keys.begin(), static_cast<char>(plat::KEY_IGNORED));
  FakeRun run = ask(keys, "0", "", true);
  EXPECT_EQ(answer.view(), "1 z");
  EXPECT_EQ(run.out, question_line("Default", "0") + "1 z");
}

TEST_F(AskChoice, EscEndsTheProgramWithStatusOne) {
  FakeRun run =
      ask("12\x1b"
          "3\r",
          "0", "", true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, question_line("Default", "0") + "12");
}

TEST_F(AskChoice, AnswerStopsAtItsLimit) {
  std::string keys(ANSWER_MAX + 5, '7');
  FakeRun run = ask(keys + "\b8\r", "0", "", true);
  std::string expected(ANSWER_MAX - 1, '7');
  expected += '8';
  EXPECT_EQ(answer.view(), expected);
  EXPECT_EQ(run.out, question_line("Default", "0") + std::string(ANSWER_MAX, '7') + "\b \b8");
}

struct ChoiceCase {
  const char* answer;
  int16_t low, high;
  bool taken;
};

TEST(CheckChoice, LettersAndRange) {
  const std::vector<ChoiceCase> cases = {
      {"0", 0, 5, true},
      {"5", 0, 5, true},
      {"6", 0, 5, false},
      {"-1", 0, 5, false},
      {"12", 0, 11, false},
      {"11", 0, 11, true},
      {"x", 0, 5, false},
      {"1x", 0, 5, false},
      {"Z", 0, 5, false},
      {"0x1", 0, 5, false},
      {"-", 0, 5, true},
      {"-", 1, 2, false},
      {"", 0, 5, true},
      {"   ", 0, 5, true},
      {"  3", 0, 3, true},
      {"3;", 0, 3, true},
      {"2 ", 0, 3, true},
      {"+3", 0, 3, true},
      {"3.9", 0, 3, true},
      {"4.1", 0, 3, false},
      {" -0", 0, 0, true},
      {"7", 7, 8, true},
      {"6", 7, 8, false},
      {"9", 7, 8, false},
      {"{", 0, 5, true},
      {"65536", 0, 5, false},
      {"-65536", 0, 5, false},
      {"99999999999999999999", 0, 5, false},
      {"00000000000000000003", 0, 3, true},
  };
  for (const ChoiceCase& c : cases)
    EXPECT_EQ(check_choice(c.answer, c.low, c.high) == 0, c.taken)
        << "\"" << c.answer << "\" in " << c.low << " to " << c.high;
}

TEST(CheckChoice, NumberReadFromTheStart) {
  EXPECT_EQ(answer_number("  -12;3"), -12);
  EXPECT_EQ(answer_number("2 5"), 2);
  EXPECT_EQ(answer_number(";5"), 0);
  EXPECT_EQ(answer_number("123456789"), NUMBER_LIMIT);
  EXPECT_EQ(answer_number("-123456789"), -NUMBER_LIMIT);
}

struct SplitCase {
  const char* answer;
  std::vector<std::string> words;
};

TEST(SplitList, CommasBlanksAndSlashes) {
  const std::vector<SplitCase> cases = {
      {"1, 2/3  4", {"1", "2", "3", "4"}},
      {"15", {"15"}},
      {"", {}},
      {" ,/ ,", {}},
      {",,1//2,", {"1", "2"}},
      {"1;2,3.5", {"1;2", "3.5"}},
      {"1,2,3,4,5,6,7,8,9,10,11", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"1 2 3 4 5 6 7 8 9 10 x y", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
  };
  for (const SplitCase& c : cases) {
    ListWords words;
    std::size_t count = split_list(c.answer, words);
    std::vector<std::string> got(words.begin(), words.begin() + count);
    EXPECT_EQ(got, c.words) << "\"" << c.answer << "\"";
  }
}

}  // namespace
