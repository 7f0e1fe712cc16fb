// The files a run writes besides its output, against the simulated
// instrument: the trace (UTILTRACE) and a serial device named by the user
// never write into one of the run's own files, and a trace that cannot take
// a write is given up, never waited for.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/sim_process.h"
#include "tests/support/transfer_session.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* SETTINGS = "PULLWAVE=COM1,9600\r\nPUSHWAVE=COM1,9600\r\n";
const std::string CAPTURE = "CURV CH1:01010D480200000480817FA000;";
const std::string TRACE_REFUSED = ": UTILTRACE names one of the files of this run\n";

std::map<std::string, std::string> files_of(const TempDir& dir) {
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    if (entry.is_regular_file()) found[entry.path().filename().string()] = dir.read(entry.path().filename().string());
  return found;
}

struct SideCase {
  const char* name;
  std::map<std::string, std::string> before;  // besides the settings file; "->TARGET" a symbolic link
  std::string program;
  std::vector<std::string> args;
  std::string variable;  // set to the value below, "@dir/" standing for the directory
  std::string value;
  int status;
  std::string err;
};
void PrintTo(const SideCase& c, std::ostream* os) { *os << c.name; }

const std::vector<SideCase> SIDE_CASES = {
    // The fetched file, not there yet and there already, by two spellings.
    {"ATraceThatIsTheNewOutput",
     {},
     "pullwave",
     {"CH1", "c1"},
     "UTILTRACE",
     "c1.wfm",
     246,
     "Cannot open output file: c1.wfm" + TRACE_REFUSED},
    {"ATraceThatIsTheOldOutput",
     {{"c1.wfm", CAPTURE}},
     "pullwave",
     {"CH1", "c1"},
     "UTILTRACE",
     "@dir/c1.wfm",
     246,
     "Cannot open output file: @dir/c1.wfm" + TRACE_REFUSED},
    {"ATraceThatIsTheOutputByAnotherSpelling",
     {},
     "pullwave",
     {"CH1", "c1"},
     "UTILTRACE",
     "./c1.wfm",
     246,
     "Cannot open output file: ./c1.wfm" + TRACE_REFUSED},
    {"ATraceThatIsTheInput",
     {{"in.wfm", CAPTURE}},
     "pushwave",
     {"REF1", "in"},
     "UTILTRACE",
     "in.wfm",
     246,
     "Cannot open output file: in.wfm" + TRACE_REFUSED},
    {"ATraceThatIsTheSettingsFile",
     {},
     "pullwave",
     {"CH1", "c1"},
     "UTILTRACE",
     "utilset.txt",
     246,
     "Cannot open output file: utilset.txt" + TRACE_REFUSED},
    // A trace path too long to hold is refused, not cut into the name of
    // another file.
    {"ATracePathTooLongToHold",
     {},
     "pullwave",
     {"CH1", "c1"},
     "UTILTRACE",
     "@dir/" + std::string(260, 't'),
     246,
     "Cannot open output file: @dir/" + std::string(260, 't') +
         ": UTILTRACE names a path longer than 255 characters\n"},
    // A serial device must be a character device: a file of the run is
    // never opened as one.
    {"ASerialPathThatIsTheSettingsFile",
     {},
     "pullwave",
     {"CH1", "c1"},
     "UTILCOM1",
     "@dir/utilset.txt",
     1,
     "COM1 @dir/utilset.txt: not a character device\n"},
    {"ASerialPathThatIsTheInput",
     {{"in.wfm", CAPTURE}},
     "pushwave",
     {"REF1", "in"},
     "UTILCOM1",
     "@dir/in.wfm",
     198,
     "Comm port not available; check setup entry PUSHWAVE: COM1\nCOM1 @dir/in.wfm: not a character device\n"},
    // A link that leads to no file yet stands for the file it would make.
    {"ATraceThatLinksToTheNewOutput",
     {{"t.log", "->c1.wfm"}},
     "pullwave",
     {"CH1", "c1"},
     "UTILTRACE",
     "t.log",
     246,
     "Cannot open output file: t.log" + TRACE_REFUSED},
    // The instrument's port is never written as a file of the run: "@port"
    // stands for its device.
    {"ATraceThatIsThePort",
     {},
     "pullwave",
     {"CH1", "c1"},
     "UTILTRACE",
     "@port",
     246,
     "Cannot open output file: @port: UTILTRACE names the instrument's port\n"},
    {"AnOutputThatIsThePort",
     {},
     "pullwave",
     {"CH1", "@port"},
     "UTILTRACE",
     "",
     246,
     "Cannot open output file: @port: the instrument's port, and one of the files of this run\n"},
};

std::string with_port(const SimProcess& sim, std::string text) {
  const std::string mark = "@port";
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), sim.far_end());
  return text;
}

std::string with_dir(const TempDir& dir, std::string text) {
  const std::string mark = "@dir";
  for (std::size_t at; (at = text.find(mark)) != std::string::npos;) text.replace(at, mark.size(), dir.path());
  return text;
}

class SideChannels : public testing::TestWithParam<SideCase> {};

TEST_P(SideChannels, NeverWriteIntoAFileOfTheRun) {
  const SideCase& c = GetParam();
  SimProcess sim;
  TransferSession session(sim, SETTINGS);
  for (const auto& [name, bytes] : c.before) {
    if (bytes.rfind("->", 0) == 0)
      fs::create_symlink(bytes.substr(2), session.dir().file(name));
    else
      session.dir().write(name, bytes);
  }
  std::map<std::string, std::string> before = files_of(session.dir());
  std::vector<std::string> args = c.args;
  for (auto& a : args) a = with_port(sim, a);
  RunResult run = session.run(c.program, args, {{c.variable, with_port(sim, with_dir(session.dir(), c.value))}});
  EXPECT_EQ(run.status, c.status) << run.err;
  EXPECT_EQ(run.err, with_port(sim, with_dir(session.dir(), c.err)));
  EXPECT_EQ(files_of(session.dir()), before) << "every file as it was, and no other";
  EXPECT_EQ(sim.received(), "") << "refused before anything was sent";
}

INSTANTIATE_TEST_SUITE_P(FilesOfTheRun, SideChannels, testing::ValuesIn(SIDE_CASES),
                         [](const auto& info) { return std::string(info.param.name); });

// A FIFO that nobody reads: the run goes on without its trace and says so.
TEST(TraceIntoAFifo, WithoutAReaderIsGivenUp) {
  SimProcess sim;
  TransferSession session(sim, SETTINGS);
  const std::string fifo = session.dir().file("trace.fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  RunResult run = session.run("pullwave", {"CH1", "c1"}, {{"UTILTRACE", fifo}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "UTILTRACE: the trace file " + fifo + " could not be written\n");
  EXPECT_TRUE(session.dir().exists("c1.wfm"));
}

}  // namespace
