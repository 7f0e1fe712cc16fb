// A real HP-GL reader checks the plots: hp2xx renders each to PNG and must
// neither fail nor ignore any command.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wave_text.h"

namespace {

const std::string PLOTWAVE = std::string(Q57_BIN_DIR) + "/plotwave";
const std::string PNG_SIGNATURE = "\x89PNG\r\n\x1a\n";

std::string find_hp2xx() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    std::string path = std::string(dir) + "/hp2xx";
    if (std::filesystem::exists(path)) return path;
  }
  return "";
}

std::vector<int> sine(int n, double amplitude, double periods) {
  std::vector<int> samples;
  for (int i = 0; i < n; ++i)
    samples.push_back(static_cast<int>(std::lround(127 + amplitude * std::sin(2 * M_PI * periods * i / n))));
  return samples;
}

// A Lissajous figure: Y first, X second in every pair.
std::vector<int> lissajous(int pairs) {
  std::vector<int> samples;
  for (int k = 0; k < pairs; ++k) {
    double t = 2 * M_PI * k / pairs;
    samples.push_back(static_cast<int>(std::lround(127 + 80 * std::sin(2 * t))));
    samples.push_back(static_cast<int>(std::lround(125 + 100 * std::sin(3 * t))));
  }
  return samples;
}

// hp2xx ends with "HPGL command(s) ignored: N" and names each ignored
// command with ": ignored" as it meets it. -1 when it said nothing.
int ignored_count(const std::string& log) {
  const std::string total = "HPGL command(s) ignored: ";
  std::size_t at = log.find(total);
  if (at == std::string::npos) return -1;
  int count = std::stoi(log.substr(at + total.size()));
  int named = 0;
  for (std::size_t p = log.find(": ignored"); p != std::string::npos; p = log.find(": ignored", p + 1)) ++named;
  return count > named ? count : named;
}

struct RenderCase {
  const char* name;
  std::vector<std::string> options;
  std::vector<std::string> waves;
};

TEST(PlotRender, Hp2xxRendersEveryKindOfPlot) {
  std::string hp2xx = find_hp2xx();
  if (hp2xx.empty()) GTEST_SKIP() << "hp2xx is not installed (apt-get install hp2xx)";
  const std::string ch1 = wave_text("CURV CH1", {0x06, 0x05, 0x0D, 0x48, 0x02}, sine(1024, 60, 4));
  const std::string ch2 = wave_text("CURV CH2", {0x06, 0x03, 0x0D, 0x48, 0x02}, sine(1024, 90, 2.5));
  const std::string xy = xy_wave(0x05, 0x09, lissajous(512));
  const std::vector<RenderCase> cases = {
      {"default", {}, {ch1}},
      {"ticks", {"-g"}, {ch1, ch2}},
      {"plain", {"-s"}, {ch1}},
      {"box", {"-x"}, {ch2}},
      {"xy", {"-t", "Lissajous 2:3"}, {xy}},
      {"six", {}, {ch1, ch2, xy, ch1, ch2, ch1}},
      {"empty", {}, {wave_text("CURV CH1", {1, 1, 1, 0, 0}, {})}},
  };
  for (const auto& c : cases) {
    TempDir dir;
    std::vector<std::string> argv = {PLOTWAVE};
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    for (std::size_t i = 0; i < c.waves.size(); ++i) {
      // Appended, not prepended to a temporary: GCC 12 takes a prepend for an
      // overlapping copy when it optimises.
      std::string name = "w";
      name += std::to_string(i) + ".wfm";
      dir.write(name, c.waves[i]);
      argv.push_back(name);
    }
    argv.push_back("plot");
    RunOptions opts;
    opts.cwd = dir.path();
    RunResult made = run_program(argv, opts);
    ASSERT_EQ(made.status, 0) << c.name << ": " << made.err;

    opts.merged = true;
    RunResult rendered = run_program({hp2xx, "-m", "png", "-f", "plot.png", "plot.plt"}, opts);
    EXPECT_EQ(rendered.status, 0) << c.name << ": " << rendered.both;
    EXPECT_EQ(ignored_count(rendered.both), 0) << c.name << ": " << rendered.both;
    ASSERT_TRUE(dir.exists("plot.png")) << c.name << ": " << rendered.both;
    EXPECT_EQ(dir.read("plot.png").substr(0, PNG_SIGNATURE.size()), PNG_SIGNATURE) << c.name;
  }
}

}  // namespace
