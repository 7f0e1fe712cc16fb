// Whole passes of setup on the fake platform: the screen, the questions
// each menu asks, and the entry it saves.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/help.h"
#include "setup/setup.h"
#include "tests/support/fake/fake.h"
#include "tests/unit/setup/fake_run.h"

namespace {

const std::string MAIN_MENU =
    "What utility characteristic do you want to configure?\t(ESC to EXIT)\n"
    "\t\t\t\t\t\t\t(CR to accept)\n"
    "\t0 - Screen dump to printer from \"glance\"\n"
    "\t1 - Display colors used by \"glance\"\n"
    "\t2 - Plotter port for \"plotwave -p\" format converter\n"
    "\t3 - Pen numbers used by \"plotwave\"\n"
    "\t4 - Fixed Comm parameters for \"pullwave\"\n"
    "\t5 - Fixed Comm parameters for \"pushwave\"\n";

const std::string PLOTTER_PORTS =
    "\nWhat port is your plotter connected to?\n"
    "\t0 - Parallel: LPT1\n"
    "\t1 - Parallel: LPT2\n"
    "\t2 - Serial: COM1\n"
    "\t3 - Serial: COM2\n";

class Session : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  // Runs setup over the keys; the last key should end it.
  FakeRun run(std::string_view keys) {
    return run_with_keys(keys, [] { run_setup(SETUP_NAME); });
  }
  std::string file() { return fake::file("utilset.txt").value_or("(none)"); }
};

TEST_F(Session, OnePassWithEnterEverywhere) {
  FakeRun r = run("2\r\r\x1b");
  std::string first = "SETUP - Q57 Series utility software setup\n" + std::string(VERSION_LINE) + "\n" + MAIN_MENU +
                      question_line("Default", "0") + "2\n" + PLOTTER_PORTS + question_line("Default", "0") + "0\n" +
                      "Saving your selections...\n";
  EXPECT_EQ(r.out, first + MAIN_MENU + question_line("Default", "0"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), "PLOTTER=0,7,0,8,1\r\n");
  EXPECT_EQ(fake::delays(), std::vector<unsigned>{1000});
  EXPECT_EQ(fake::screen_clears(), (std::vector<std::size_t>{0, first.size()}));
}

TEST_F(Session, SecondPassOffersWhatTheFirstSaved) {
  FakeRun r = run("2\r3\r\r\r\r\r2\r\x1b");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), "PLOTTER=3,7,0,8,1\r\n");
  // The banner once; the second pass shows the saved port as current.
  EXPECT_EQ(r.out.find("SETUP - "), r.out.rfind("SETUP - "));
  EXPECT_NE(r.out.find(PLOTTER_PORTS + question_line("Current", "3")), std::string::npos);
}

TEST_F(Session, MainMenuRefusesWhatIsNotAnItem) {
  FakeRun r = run("6\rx\r-\r\x1b");
  // "-" reads as 0: the printer menu runs.
  EXPECT_NE(r.out.find("\nThe following printer drivers are available:\n"), std::string::npos);
  std::string q = question_line("Default", "0");
  EXPECT_NE(r.out.find(MAIN_MENU + q + "6" + q + "x" + q + "-\n"), std::string::npos);
}

TEST_F(Session, EscAtTheLastQuestionSavesNothing) {
  fake::set_file("utilset.txt", "PLOTTER=2,7,0,8,1\r\n");
  FakeRun r = run("2\r3\r0\r0\r8\r\x1b");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(file(), "PLOTTER=2,7,0,8,1\r\n");
  EXPECT_EQ(r.out.find("Saving"), std::string::npos);
}

struct EntryCase {
  const char* what;
  std::string before;  // the settings file before the pass
  std::string keys;    // up to the save; ESC is added
  std::string after;
};

void expect_entries(const std::vector<EntryCase>& cases) {
  for (const EntryCase& c : cases) {
    fake::reset();
    if (!c.before.empty()) fake::set_file("utilset.txt", c.before);
    FakeRun r = run_with_keys(c.keys + "\x1b", [] { run_setup(SETUP_NAME); });
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find("Saving your selections...\n"), std::string::npos) << c.what;
    EXPECT_EQ(fake::file("utilset.txt").value_or("(none)"), c.after) << c.what;
  }
}

TEST(Menus, EachItemRunsItsOwnMenu) {
  struct Item {
    std::string item;
    std::string opening;  // what the menu writes first
    std::string enters;   // one CR for each of its questions
    std::string entry;
  };
  const std::vector<Item> items = {
      {"0", "\nThe following printer drivers are available:\n", "\r\r\r\r\r", "PRINTER=0,0,0,0,7,0,8,1\r\n"},
      {"1", "\nColor numbers for EGA/VGA are:\n", "\r\r\r", "GLANCECOLORS=11,8,15\r\n"},
      {"2", "\nWhat port is your plotter connected to?\n", "\r", "PLOTTER=0,7,0,8,1\r\n"},
      {"3", "What pen number (0-8) do you want for the title?\n", "\r\r\r", "PLOTPENS=1,1,1\r\n"},
      {"4", "What serial port do you wish to use?\n", "\r\r", "PULLWAVE=AUTO,AUTO\r\n"},
      {"5", "What serial port do you wish to use?\n", "\r\r", "PUSHWAVE=AUTO,AUTO\r\n"},
  };
  for (const Item& c : items) {
    fake::reset();
    FakeRun r = run_with_keys(c.item + "\r" + c.enters + "\x1b", [] { run_setup(SETUP_NAME); });
    EXPECT_EQ(r.status, 1) << c.item;
    EXPECT_NE(r.out.find(MAIN_MENU + question_line("Default", "0") + c.item + "\n" + c.opening), std::string::npos)
        << c.item;
    EXPECT_EQ(fake::file("utilset.txt").value_or("(none)"), c.entry) << c.item;
  }
}

TEST(Menus, PrinterEntries) {
  expect_entries({
      {"CR at the main menu runs the printer menu", "", "\r\r\r\r\r\r", "PRINTER=0,0,0,0,7,0,8,1\r\n"},
      {"landscape, white on black", "", "0\r0\r0\r0\r1\r1\r", "PRINTER=0,0,0,5,7,0,8,1\r\n"},
      {"portrait, colour", "", "0\r10\r0\r0\r0\r2\r", "PRINTER=10,0,0,2,7,0,8,1\r\n"},
      {"landscape, colour", "", "0\r11\r1\r2\r1\r2\r", "PRINTER=11,1,2,6,7,0,8,1\r\n"},
      {"no colour for driver 7", "", "0\r7\r0\r0\r0\r2\r1\r", "PRINTER=7,0,0,1,7,0,8,1\r\n"},
      {"driver 12 asked again", "", "0\r12\r9\r0\r0\r0\r0\r", "PRINTER=9,0,0,0,7,0,8,1\r\n"},
      {"serial port asks the line", "", "0\r0\r2\r1\r0\r0\r5\r1\r7\r2\r", "PRINTER=0,2,1,0,5,1,7,2\r\n"},
      {"data bits 6 and 9 refused", "", "0\r0\r3\r0\r0\r0\r\r\r6\r9\r7\r\r", "PRINTER=0,3,0,0,7,0,7,1\r\n"},
      {"current values offered", "PRINTER=10,3,2,6,4,2,7,2\r\n", "0\r\r\r\r\r\r\r\r\r\r",
       "PRINTER=10,3,2,6,4,2,7,2\r\n"},
      {"an entry of 4 fields offers defaults", "PRINTER=4,3,2,6\r\n", "0\r\r\r\r\r\r", "PRINTER=0,0,0,0,7,0,8,1\r\n"},
  });
}

TEST(Menus, PlotterAndSerialEntries) {
  expect_entries({
      {"plotter added at the end", "A=1\r\nPULLWAVE=COM1,9600\r\n", "2\r\r",
       "A=1\r\nPULLWAVE=COM1,9600\r\nPLOTTER=0,7,0,8,1\r\n"},
      {"plotter port with its blank", "", "2\r2 \r\r\r\r\r", "PLOTTER=2 ,7,0,8,1\r\n"},
      {"plotter of 4 fields replaced", "PLOTTER=3,1,1,7\r\n", "2\r\r", "PLOTTER=0,7,0,8,1\r\n"},
      {"plotter serial", "", "2\r3\r4\r2\r7\r2\r", "PLOTTER=3,4,2,7,2\r\n"},
      {"pullwave defaults", "", "4\r\r\r", "PULLWAVE=AUTO,AUTO\r\n"},
      {"pushwave words", "PULLWAVE=COM1,9600\r\n", "5\r4\r4\r", "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM4,9600\r\n"},
      {"serial current kept", "PUSHWAVE=COM3,2400\r\n", "5\r\r\r", "PUSHWAVE=COM3,2400\r\n"},
      {"unknown words: empty current text reads 0", "PULLWAVE=COMX,19K\r\n", "4\r\r\r", "PULLWAVE=AUTO,AUTO\r\n"},
      {"serial 5 refused", "", "4\r5\r1\r2\r", "PULLWAVE=COM1,1200\r\n"},
  });
}

TEST(Menus, ListEntries) {
  expect_entries({
      {"colour defaults", "", "1\r\r\r\r", "GLANCECOLORS=11,8,15\r\n"},
      {"list at commas, blanks and slashes", "", "1\r\r\r1, 2/3  4\r", "GLANCECOLORS=11,8,1,2,3,4\r\n"},
      {"eleven words keep ten", "", "1\r\r\r0 1 2 3 4 5 6 7 8 9 10\r", "GLANCECOLORS=11,8,0,1,2,3,4,5,6,7,8,9\r\n"},
      {"a word 16 asks again", "", "1\r\r\r1,16\r2\r", "GLANCECOLORS=11,8,2\r\n"},
      {"a word with a letter asks again", "", "1\r\r\r1,x\r3\r", "GLANCECOLORS=11,8,3\r\n"},
      {"no word: no trace colour", "", "1\r\r\r \r", "GLANCECOLORS=11,8\r\n"},
      {"current list kept", "GLANCECOLORS=1,2,3,4,5\r\n", "1\r\r\r\r", "GLANCECOLORS=1,2,3,4,5\r\n"},
      {"title 16 asks again", "", "1\r16\r15\r0\r\r", "GLANCECOLORS=15,0,15\r\n"},
      {"pen defaults", "", "3\r\r\r\r", "PLOTPENS=1,1,1\r\n"},
      {"title pen 9 asks again", "", "3\r9\r8\r0\r63,0\r", "PLOTPENS=8,0,63,0\r\n"},
      {"trace pen 64 asks again", "", "3\r\r\r64\r2\r", "PLOTPENS=1,1,2\r\n"},
  });
}

TEST(Menus, CurrentTextsShown) {
  struct Shown {
    std::string before, keys, shown;
  };
  const std::vector<Shown> cases = {
      {"GLANCECOLORS=1,2,3,4,5\r\n", "1\r\r\r", question_line("Current", "3,4,5")},
      // The current list stops at the first empty slot.
      {"GLANCECOLORS=1,2,3,,,5\r\n", "1\r\r\r", question_line("Current", "3")},
      {"PLOTPENS=1,2,3,4,5,6,7,8,9,10,11,12,13\r\n", "3\r\r\r", question_line("Current", "3,4,5,6,7,8,9,10,11,12")},
      {"PUSHWAVE=COM3,2400\r\n", "5\r", "\t4 - COM4\n" + question_line("Current", "3")},
      {"PUSHWAVE=COM3,2400\r\n", "5\r\r", "\t4 - 9600\n" + question_line("Current", "3")},
      {"PULLWAVE=auto,AUTO\r\n", "4\r", "\t4 - COM4\n" + question_line("Current", "")},
      {"PRINTER=10,3,2,6,4,2,7,2\r\n", "0\r\r\r\r", "\t1 - Landscape\n" + question_line("Current", "1")},
      {"PRINTER=10,3,2,6,4,2,7,2\r\n", "0\r\r\r\r\r", "\t2 - Color\n" + question_line("Current", "2")},
      {"PRINTER=1,3,2,1,4,2,7,2\r\n", "0\r\r\r\r\r", "background\n" + question_line("Current", "1")},
      {"PRINTER=1,3,2,1,4,2,7,2\r\n", "0\r\r\r\r", "\t1 - Landscape\n" + question_line("Current", "0")},
      {"PRINTER=1,3,2,1,4,2,7,2\r\n", "0\r\r\r\r\r\r", "\t7 - 9600\n" + question_line("Current", "4")},
  };
  for (const Shown& c : cases) {
    fake::reset();
    fake::set_file("utilset.txt", c.before);
    FakeRun r = run_with_keys(c.keys + "\x1b", [] { run_setup(SETUP_NAME); });
    EXPECT_NE(r.out.find(c.shown), std::string::npos) << c.before << " " << c.keys;
  }
}

TEST(Menus, ColourLineOnlyForColourDrivers) {
  for (int driver = 0; driver <= 11; ++driver) {
    fake::reset();
    FakeRun r = run_with_keys("0\r" + std::to_string(driver) + "\r\r\r\r\x1b", [] { run_setup(SETUP_NAME); });
    bool colour = driver == 4 || driver == 5 || driver == 6 || driver == 10 || driver == 11;
    EXPECT_EQ(r.out.find("\t1 - White on black background\n\t2 - Color\n") != std::string::npos, colour) << driver;
  }
}

TEST(Menus, DriverListInItsOrder) {
  fake::reset();
  FakeRun r = run_with_keys("0\r\x1b", [] { run_setup(SETUP_NAME); });
  EXPECT_NE(r.out.find("\nThe following printer drivers are available:\n"
                       "\t0 - Epson MX series; 9 pin\n"
                       "\t1 - Epson FX, RX series, IBM Proprinter; 9 pin\n"
                       "\t2 - Epson LQ series; 24 pin\n"
                       "\t3 - IBM Proprinter 24; 24 pin\n"
                       "\t4 - NEC Pinwriter 9300; 24 pin\n"
                       "\t5 - Star Micronics Color; 9 pin\n"
                       "\t6 - Star Micronics Color; 24 pin\n"
                       "\t9 - HP Laser Jet; (Laser Jet, compatibles)\n"
                       "\t7 - HP Think Jet;\n"
                       "\t8 - HP Quiet Jet;\n"
                       "\t10 - HP Paint Jet;\n"
                       "\t11 - HP Desk Jet;\n" +
                       question_line("Default", "0")),
            std::string::npos);
}

TEST(Menus, EntryStaysWithinSeventyCharacters) {
  const std::string padded_title = "1" + std::string(60, ' ');
  const std::string long_words = "15;;;;,15;;;;,15;;;;,15;;;;,15;;;;,15;;;;,15;;;;,15;;;;,15;;;;,15;;;;";
  expect_entries({
      // A title answer that would leave no room for the graticule is asked again.
      {"long title", "", "1\r" + padded_title + "\r1\r\r\r", "GLANCECOLORS=1,8,15\r\n"},
      {"title that just fits", "", "1\r" + std::string(51, ' ') + "5\r\r \r",
       "GLANCECOLORS=" + std::string(51, ' ') + "5,8\r\n"},
      {"list too long", "", "1\r15\r15\r" + long_words + "\r15;;;;,15\r", "GLANCECOLORS=15,15,15;;;;,15\r\n"},
      {"long driver answer", "", "0\r" + std::string(42, ';') + "\r1\r\r\r\r\r", "PRINTER=1,0,0,0,7,0,8,1\r\n"},
  });
}

}  // namespace
