// What the driver does to files, on the fake platform: an output takes its
// name only when it is whole, a failure leaves the old file as it was, a
// failed write ends the run, a file is never converted onto itself by any
// name, a converter never writes a waveform file, and plotwave -p never
// prints into a file of its own run.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "convert/gridwave/gridwave.h"
#include "convert/plotwave/plotwave.h"
#include "convert/tagwave/tagwave.h"
#include "driver/errors.h"
#include "driver/tool.h"
#include "tests/support/fake/fake.h"
#include "tests/support/fake/fake_printer.h"
#include "tests/support/run_on_fake.h"
#include "transfer/pullwave/pullwave.h"

namespace {

using Files = std::vector<std::pair<std::string, std::string>>;  // name and bytes, in directory order

// An input that holds this text ends its run as a waveform that breaks off.
constexpr const char* BAD_INPUT = "BAD";

std::vector<std::string> events;

std::string read_all(plat::TextFile* in) {
  std::string text;
  for (int c; (c = plat::text_getc(in)) != plat::TEXT_EOF;) text += static_cast<char>(c);
  return text;
}

// Every input becomes "T(text)" in its output.
void convert_input(const FileJob& job) {
  std::string text = job.in ? read_all(job.in) : "-";
  events.push_back("process " + text);
  if (text == BAD_INPUT) fatal_error(E_PREMATURE_END, "");
  plat::text_write(job.out, "T(" + text + ")");
}

// What the hooks see of the output's own name when they run.
void see_at_finish(plat::TextFile*, uint16_t) {
  events.push_back("finish sees " + fake::file("out.plt").value_or("nothing"));
}
void see_at_end(plat::TextFile* out) {
  plat::text_rewind(out);
  events.push_back("end reads " + read_all(out) + ", sees " + fake::file("out.plt").value_or("nothing"));
}

ToolDescriptor converting(ToolDescriptor tool) {
  tool.on_start = nullptr;
  tool.on_output_begin = nullptr;
  tool.process_file = convert_input;
  if (tool.on_output_before_commit) tool.on_output_before_commit = see_at_finish;
  if (tool.on_output_end) tool.on_output_end = see_at_end;
  return tool;
}

const ToolDescriptor GRID_LIKE = converting(GRIDWAVE_TOOL);
const ToolDescriptor TAG_LIKE = converting(TAGWAVE_TOOL);
const ToolDescriptor PLOT_LIKE = converting(PLOTWAVE_TOOL);
const ToolDescriptor PULL_LIKE = converting(PULLWAVE_TOOL);

struct Outcome {
  int status;
  std::string err;
};

Outcome run(const ToolDescriptor& tool, std::vector<std::string> args) {
  events.clear();
  args.insert(args.begin(), std::string(tool.name));
  int status = run_on_fake(tool, args);
  return {status, fake::err_text()};
}

// The whole fake directory, names and bytes in its order.
Files directory() {
  Files files;
  for (const std::string& name : fake::file_names()) files.emplace_back(name, *fake::file(name));
  return files;
}

std::string command_line(const std::vector<std::string>& args) {
  std::string line;
  for (const auto& a : args) line += " " + a;
  return line;
}

void put_files(const Files& files) {
  for (const auto& [name, bytes] : files) fake::set_file(name, bytes);
}

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override { fake::reset(); }
  void TearDown() override { fake::reset(); }
};

// The order at the end of an output: the finish hook sees the old file,
// the end hook the new one, read back through the open output.
TEST_F(OutputFiles, TheEndHookSeesTheCommittedOutput) {
  ToolDescriptor tool = PLOT_LIKE;
  tool.on_output_before_commit = see_at_finish;
  put_files({{"a.wfm", "A"}, {"b.wfm", "B"}, {"out.plt", "old plot"}});
  Outcome o = run(tool, {"-p", "a", "b", "out"});
  EXPECT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(events, (std::vector<std::string>{"process A", "process B", "finish sees old plot",
                                              "end reads T(A)T(B), sees T(A)T(B)"}));
  EXPECT_EQ(fake::open_file_count(), 0);
  EXPECT_EQ(directory(), (Files{{"a.wfm", "A"}, {"b.wfm", "B"}, {"out.plt", "T(A)T(B)"}}));
}

// Runs that differ only in their files and command lines: what is left in
// the directory afterwards, and nothing more.
struct FileCase {
  const char* name;
  const ToolDescriptor* tool;
  std::vector<std::string> args;
  Files before;
  std::vector<std::string> devices;
  Files failing;  // writes to these outputs fail, for this reason
  int status;
  std::string err;
  Files after;
};

TEST_F(OutputFiles, WhatARunLeavesInTheDirectory) {
  const std::string full = "No space left on device";
  const std::vector<FileCase> cases = {
      {"a new output",
       &GRID_LIKE,
       {"x", "out"},
       {{"x.wfm", "X"}},
       {},
       {},
       0,
       "",
       {{"x.wfm", "X"}, {"out.txt", "T(X)"}}},
      {"an old output replaced",
       &GRID_LIKE,
       {"x", "out"},
       {{"x.wfm", "X"}, {"out.txt", "old"}},
       {},
       {},
       0,
       "",
       {{"x.wfm", "X"}, {"out.txt", "T(X)"}}},
      {"a failure keeps the old output",
       &GRID_LIKE,
       {"x", "out"},
       {{"x.wfm", BAD_INPUT}, {"out.txt", "old"}},
       {},
       {},
       241,
       "Premature end of input\nInput file: x.wfm\n",
       {{"x.wfm", BAD_INPUT}, {"out.txt", "old"}}},
      {"a failure creates no output",
       &GRID_LIKE,
       {"x", "out"},
       {{"x.wfm", BAD_INPUT}},
       {},
       {},
       241,
       "Premature end of input\nInput file: x.wfm\n",
       {{"x.wfm", BAD_INPUT}}},
      {"a later input fails: no plot of the first",
       &PLOT_LIKE,
       {"a", "b", "out"},
       {{"a.wfm", "A"}, {"b.wfm", BAD_INPUT}},
       {},
       {},
       241,
       "Premature end of input\nInput file: b.wfm\n",
       {{"a.wfm", "A"}, {"b.wfm", BAD_INPUT}}},
      {"-a: each output whole as it is finished",
       &GRID_LIKE,
       {"-a", "*.wfm"},
       {{"a.wfm", "A"}, {"b.wfm", BAD_INPUT}},
       {},
       {},
       241,
       "Premature end of input\nInput file: b.wfm\n",
       {{"a.wfm", "A"}, {"b.wfm", BAD_INPUT}, {"a.txt", "T(A)"}}},
      {"a failed write ends the run",
       &GRID_LIKE,
       {"x", "out"},
       {{"x.wfm", "X"}, {"out.txt", "old"}},
       {},
       {{"out.txt", full}},
       244,
       "Cannot write output file: out.txt: " + full + "\n",
       {{"x.wfm", "X"}, {"out.txt", "old"}}},
      {"a failed write of a new output",
       &PULL_LIKE,
       {"CH1", "trace"},
       {},
       {},
       {{"trace.wfm", full}},
       244,
       "Cannot write output file: trace.wfm: " + full + "\n",
       {}},
      {"a device is written in place, no extension added",
       &GRID_LIKE,
       {"x", "/dev/null"},
       {{"x.wfm", "X"}},
       {"/dev/null"},
       {},
       0,
       "",
       {{"x.wfm", "X"}, {"/dev/null", "T(X)"}}},
      {"a device that fails",
       &GRID_LIKE,
       {"x", "/dev/full"},
       {{"x.wfm", "X"}},
       {"/dev/full"},
       {{"/dev/full", full}},
       244,
       "Cannot write output file: /dev/full: " + full + "\n",
       {{"x.wfm", "X"}, {"/dev/full", ""}}},
  };
  for (const FileCase& c : cases) {
    SetUp();
    put_files(c.before);
    for (const auto& device : c.devices) fake::set_device(device);
    for (const auto& [name, reason] : c.failing) fake::fail_writes(name, reason);
    Outcome o = run(*c.tool, c.args);
    EXPECT_EQ(o.status, c.status) << c.name;
    EXPECT_EQ(o.err, c.err) << c.name;
    EXPECT_EQ(directory(), c.after) << c.name;
    EXPECT_EQ(fake::open_file_count(), 0) << c.name;
  }
}

// The input and the output are one file, by whatever name: the input is
// passed over and the file left alone.
struct SameFileCase {
  const char* name;
  std::vector<std::string> args;
  Files before;
  std::vector<std::pair<std::string, std::string>> other_names;  // a name, and the file it names too
  Files after;
};

TEST_F(OutputFiles, AFileIsNeverConvertedOntoItself) {
  const std::vector<SameFileCase> cases = {
      {"the same name", {"w.txt", "w.txt"}, {{"w.txt", "W"}}, {}, {{"w.txt", "W"}}},
      {"another spelling", {"w.txt", "./w.txt"}, {{"w.txt", "W"}}, {}, {{"w.txt", "W"}}},
      {"through a parent directory", {"d/w.txt", "d/../d/w.txt"}, {{"d/w.txt", "W"}}, {}, {{"d/w.txt", "W"}}},
      {"a link to the input", {"a.wfm", "a.txt"}, {{"a.wfm", "A"}}, {{"a.txt", "a.wfm"}}, {{"a.wfm", "A"}}},
      {"a file system that ignores case", {"w.txt", "W.TXT"}, {{"w.txt", "W"}}, {{"W.TXT", "w.txt"}}, {{"w.txt", "W"}}},
      {"names that differ in case are two files",
       {"w.txt", "W.TXT"},
       {{"w.txt", "W"}},
       {},
       {{"w.txt", "W"}, {"W.TXT", "T(W)"}}},
  };
  for (const SameFileCase& c : cases) {
    SetUp();
    put_files(c.before);
    for (const auto& [other, path] : c.other_names) fake::same_file_as(other, path);
    Outcome o = run(GRID_LIKE, c.args);
    EXPECT_EQ(o.status, 0) << c.name << ": " << o.err;
    EXPECT_EQ(directory(), c.after) << c.name;
    EXPECT_EQ(events.empty(), c.after.size() == c.before.size()) << c.name << ": converted only into another file";
  }
}

// A converter's output named like a waveform file is refused before any
// file is looked at; other outputs of the same runs are not.
struct WaveformOutputCase {
  const ToolDescriptor* tool;
  std::vector<std::string> args;
  int status;
  std::string err;
};

TEST_F(OutputFiles, AConverterNeverWritesAWaveformFile) {
  const std::string quote = " (a waveform file; quote a pattern: ";
  const std::vector<WaveformOutputCase> cases = {
      {&GRID_LIKE, {"d.wfm", "e.wfm"}, 246, "Cannot open output file: e.wfm" + quote + "gridwave -a '*.wfm')\n"},
      {&GRID_LIKE, {"d", "E.WFM"}, 246, "Cannot open output file: E.WFM" + quote + "gridwave -a '*.wfm')\n"},
      {&TAG_LIKE, {"d.wfm", "./e.Wfm"}, 246, "Cannot open output file: ./e.Wfm" + quote + "tagwave -a '*.wfm')\n"},
      {&PLOT_LIKE,
       {"d.wfm", "x.wfm", "e.wfm"},
       246,
       "Cannot open output file: e.wfm" + quote + "plotwave -a '*.wfm')\n"},
      // Refused before the inputs are looked for.
      {&GRID_LIKE, {"missing", "e.wfm"}, 246, "Cannot open output file: e.wfm" + quote + "gridwave -a '*.wfm')\n"},
      // Outputs that are not waveform files.
      {&GRID_LIKE, {"-a", "d.wfm", "e.wfm"}, 0, ""},  // -a names the output after the input: d.txt
      {&GRID_LIKE, {"d.wfm"}, 0, ""},
      {&GRID_LIKE, {"d.wfm", "e.wfm.txt"}, 0, ""},
      {&PULL_LIKE, {"CH1", "e.wfm"}, 0, ""},  // pullwave's output is a waveform file
  };
  for (const WaveformOutputCase& c : cases) {
    SetUp();
    put_files({{"d.wfm", "D"}, {"x.wfm", "X"}, {"e.wfm", "E"}});
    Outcome o = run(*c.tool, c.args);
    EXPECT_EQ(o.status, c.status) << command_line(c.args);
    EXPECT_EQ(o.err, c.err) << command_line(c.args);
    if (c.status != 0) {
      EXPECT_TRUE(events.empty()) << command_line(c.args);
      EXPECT_EQ(directory(), (Files{{"d.wfm", "D"}, {"x.wfm", "X"}, {"e.wfm", "E"}})) << command_line(c.args);
    }
  }
  EXPECT_EQ(fake::file("e.wfm"), "T(-)");  // the last case: what pullwave fetched
}

// An output argument that is the empty text names no file: its output would
// be the default extension alone, a hidden ".txt". With -a it gives only the
// directory, the current one.
TEST_F(OutputFiles, AnEmptyOutputNameIsRefused) {
  const std::vector<WaveformOutputCase> cases = {
      {&GRID_LIKE, {"d.wfm", ""}, 246, "Cannot open output file: : an empty name names no file\n"},
      {&PULL_LIKE, {"CH1", ""}, 246, "Cannot open output file: : an empty name names no file\n"},
      {&GRID_LIKE, {"-a", "d.wfm", ""}, 0, ""},
  };
  for (const WaveformOutputCase& c : cases) {
    SetUp();
    put_files({{"d.wfm", "D"}});
    Outcome o = run(*c.tool, c.args);
    EXPECT_EQ(o.status, c.status) << command_line(c.args);
    EXPECT_EQ(o.err, c.err) << command_line(c.args);
    if (c.status != 0) {
      EXPECT_EQ(directory(), (Files{{"d.wfm", "D"}})) << command_line(c.args);
    }
  }
  EXPECT_TRUE(fake::file("d.txt").has_value()) << "-a: d.txt in the current directory";
}

// -a gives each input an output of its own, named after it in the output
// argument's directory: "-" names none, so the outputs go to the current
// directory, and the run says that the standard output is not used.
TEST_F(OutputFiles, EachInputToTheStandardOutputSaysItIsNotUsed) {
  put_files({{"d.wfm", "D"}});
  Outcome o = run(GRID_LIKE, {"-a", "d.wfm", "-"});
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.err,
            "-: with -a each output is a file of its own, in the current directory; the standard output is not used\n");
  EXPECT_TRUE(fake::file("d.txt").has_value());
}

// plotwave -p with a printer port that names a file: never one of the run's
// inputs nor the plot, which printing would truncate; the plot stays whole.
const std::string CH1_WAVE = "CURV CH1:01010D480200000480817FA000;";

struct PrinterFileCase {
  std::vector<std::string> args;
  const char* device;
  int status;
  std::string err;
  bool printed;
};

TEST_F(OutputFiles, PlotwaveNeverPrintsIntoAFileOfItsRun) {
  const std::vector<PrinterFileCase> cases = {
      {{"-p", "a"}, "a.wfm", 246, "Cannot open output file: a.wfm: one of the files of this run\n", false},
      {{"-p", "a"}, "./a.wfm", 246, "Cannot open output file: ./a.wfm: one of the files of this run\n", false},
      {{"-p", "a"}, "a.plt", 246, "Cannot open output file: a.plt: one of the files of this run\n", false},
      {{"-p", "a", "b", "out"}, "b.wfm", 246, "Cannot open output file: b.wfm: one of the files of this run\n", false},
      {{"-ap", "*.wfm"},
       "b.wfm",
       246,
       "Cannot open output file: b.wfm: one of the files of this run\n",
       false},  // an input still to come
      {{"-p", "a"}, "spool.out", 0, "", true},
  };
  for (const PrinterFileCase& c : cases) {
    SetUp();
    put_files({{"a.wfm", CH1_WAVE}, {"b.wfm", CH1_WAVE}, {"pens.txt", "PLOTTER=0,7,0,8,1\r\n"}});
    fake::set_env("UTILSET", "pens.txt");
    fake::set_printer_device(0, c.device);
    Outcome o = run(PLOTWAVE_TOOL, c.args);
    EXPECT_EQ(o.status, c.status) << command_line(c.args) << " into " << c.device;
    EXPECT_EQ(o.err, c.err) << command_line(c.args) << " into " << c.device;
    EXPECT_EQ(fake::printer_calls(0).empty(), !c.printed) << "the port is never opened for such a file";
    EXPECT_EQ(fake::file("a.wfm"), CH1_WAVE);
    EXPECT_EQ(fake::file("b.wfm"), CH1_WAVE);
    const std::string plot = c.args.back() == "out" ? "out.plt" : "a.plt";
    ASSERT_TRUE(fake::file_exists(plot)) << command_line(c.args);
    EXPECT_EQ(fake::file(plot)->substr(fake::file(plot)->size() - 7), "SP 0;\r\n") << "the plot is whole";
  }
}

// ESC while the plot goes to the plotter: the plot file was whole before
// the first character went, and stays so; one from before is replaced.
TEST_F(OutputFiles, EscWhileSendingLeavesThePlotWhole) {
  for (bool earlier_plot : {false, true}) {
    SetUp();
    put_files({{"a.wfm", CH1_WAVE}, {"pens.txt", "PLOTTER=0,7,0,8,1\r\n"}});
    if (earlier_plot) fake::set_file("a.plt", "an earlier plot");
    fake::set_env("UTILSET", "pens.txt");
    fake::push_keys("\x1b");
    Outcome o = run(PLOTWAVE_TOOL, {"-p", "a"});
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.err, "\n");
    EXPECT_EQ(fake::printer_output(0), "") << "ESC before the first character";
    ASSERT_TRUE(fake::file_exists("a.plt"));
    EXPECT_EQ(fake::file("a.plt")->substr(fake::file("a.plt")->size() - 7), "SP 0;\r\n");
    EXPECT_EQ(fake::file_names().size(), 3u) << "nothing beside the plot";
  }
}

}  // namespace
