#include "sim/panel.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "waveform/waveform.h"

namespace {

constexpr const char* UNNAMED = "?";  // the waveform tables' name of a value without an entry
// At the shortest time base a sample is about a nanosecond apart.
constexpr double MAX_FREQUENCY = 1e9;

constexpr std::array<const char*, 4> SHAPE_NAMES = {"sine", "square", "triangle", "noise"};
constexpr std::array<Shape, 4> SHAPES = {Shape::Sine, Shape::Square, Shape::Triangle, Shape::Noise};

// The values a setting takes: `count` indices, each with a name and, for
// the volts and the time per division, a number that also selects it.
struct Choices {
  const char* what;
  int count;
  const char* (*name_of)(int);
  double (*number_of)(int);  // nullptr: chosen by name alone
};

constexpr Choices VOLTS_DIV = {"volts per division", VOLTS_DIV_ENTRIES, [](int i) { return volts_div_entry(i).name; },
                               [](int i) { return volts_div_entry(i).volts_div; }};
constexpr Choices TIME_DIV = {"time per division", TIME_DIV_ENTRIES, [](int i) { return time_div_entry(i).name; },
                              [](int i) { return time_div_entry(i).seconds_div; }};
// The count is the field's values in its settings byte; those without a
// name are no choice.
constexpr Choices COUPLING = {"coupling", field_values(COUPLING_FIELD), coupling_name, nullptr};
constexpr Choices INVERT = {"invert", field_values(INVERT_FIELD), invert_name, nullptr};
constexpr Choices SHAPE = {"shape", static_cast<int>(SHAPE_NAMES.size()),
                           [](int i) { return SHAPE_NAMES[static_cast<std::size_t>(i)]; }, nullptr};
constexpr Choices TRIG_MODE = {"trigger mode", field_values(TRIG_MODE_FIELD), trig_mode_name, nullptr};
constexpr Choices TRIG_SOURCE = {"trigger source", field_values(TRIG_SOURCE_FIELD), trig_source_name, nullptr};
constexpr Choices TRIG_SLOPE = {"trigger slope", field_values(TRIG_SLOPE_FIELD), trig_slope_name, nullptr};
constexpr Choices TRIG_POSITION = {"trigger position", field_values(TRIG_POSITION_FIELD), trig_position_name, nullptr};
constexpr Choices ACQ_MODE = {"acquisition mode", field_values(ACQ_MODE_FIELD), acq_mode_name, nullptr};

struct ChannelSetting {
  std::string_view suffix;  // after "--ch1-" or "--ch2-"
  const Choices* choices;
  int ChannelPanel::*field;  // nullptr: the shape, an enum
};
constexpr ChannelSetting CHANNEL_SETTINGS[] = {
    {"volts", &VOLTS_DIV, &ChannelPanel::volts_div},
    {"coupling", &COUPLING, &ChannelPanel::coupling},
    {"invert", &INVERT, &ChannelPanel::invert},
    {"shape", &SHAPE, nullptr},
};

struct PanelSetting {
  std::string_view option;
  const Choices* choices;
  int FrontPanel::*field;
};
constexpr PanelSetting PANEL_SETTINGS[] = {
    {"--time-div", &TIME_DIV, &FrontPanel::time_div},
    {"--trigger-mode", &TRIG_MODE, &FrontPanel::trig_mode},
    {"--trigger-source", &TRIG_SOURCE, &FrontPanel::trig_source},
    {"--trigger-slope", &TRIG_SLOPE, &FrontPanel::trig_slope},
    {"--trigger-position", &TRIG_POSITION, &FrontPanel::trig_position},
    {"--acquisition", &ACQ_MODE, &FrontPanel::acq_mode},
};

constexpr std::string_view OPTION_NAMES[] = {
    "--ch1-volts",      "--ch1-coupling",  "--ch1-invert",       "--ch1-shape",  "--ch1-freq", "--ch2-volts",
    "--ch2-coupling",   "--ch2-invert",    "--ch2-shape",        "--ch2-freq",   "--time-div", "--trigger-mode",
    "--trigger-source", "--trigger-slope", "--trigger-position", "--acquisition"};

constexpr std::string_view CHANNEL_PREFIX = "--ch";
constexpr std::size_t CHANNEL_PREFIX_CHARS = CHANNEL_PREFIX.size() + 2;  // "--ch1-"

// A name as typed matches a table's name in any case, blanks left out:
// "5mv" and "5 mV" are "5 mV".
bool same_name(std::string_view typed, std::string_view name) {
  auto next = [](std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == ' ') ++at;
    return at < text.size() ? std::tolower(static_cast<unsigned char>(text[at++])) : -1;
  };
  std::size_t t = 0;
  std::size_t n = 0;
  for (;;) {
    int a = next(typed, t);
    if (a != next(name, n)) return false;
    if (a < 0) return true;
  }
}

bool parse_real(std::string_view text, double& value) {
  std::string copy(text);
  char* end = nullptr;
  errno = 0;
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && errno == 0 && *end == '\0' && std::isfinite(value);
}

// The index `value` chooses, or -1.
int choose(const Choices& choices, std::string_view value) {
  double number = 0.0;
  bool is_number = choices.number_of != nullptr && parse_real(value, number);
  for (int i = 0; i < choices.count; ++i) {
    std::string_view name = choices.name_of(i);
    if (name == UNNAMED) continue;
    if (same_name(value, name) || (is_number && choices.number_of(i) == number)) return i;
  }
  return -1;
}

std::string refusal(const Choices& choices) {
  std::string text = std::string(choices.what) + " must be one of";
  const char* separator = " ";
  for (int i = 0; i < choices.count; ++i) {
    std::string_view name = choices.name_of(i);
    if (name == UNNAMED) continue;
    text += separator;
    text += name;
    separator = ", ";
  }
  if (choices.number_of != nullptr) text += " (or the number)";
  return text + ": ";
}

std::string apply_channel_option(ChannelPanel& channel, std::string_view suffix, std::string_view value) {
  if (suffix == "freq") {
    double hertz = 0.0;
    if (!parse_real(value, hertz) || hertz < 0.0 || hertz > MAX_FREQUENCY) return "frequency must be 0 to 1e9 hertz: ";
    channel.frequency = hertz;
    return "";
  }
  for (const ChannelSetting& setting : CHANNEL_SETTINGS) {
    if (suffix != setting.suffix) continue;
    int index = choose(*setting.choices, value);
    if (index < 0) return refusal(*setting.choices);
    if (setting.field == nullptr)
      channel.shape = SHAPES[static_cast<std::size_t>(index)];
    else
      channel.*(setting.field) = index;
    return "";
  }
  return "no such channel setting: ";
}

}  // namespace

const std::span<const std::string_view> PANEL_OPTIONS = OPTION_NAMES;

std::string apply_panel_option(std::string_view name, std::string_view value, FrontPanel& panel) {
  if (name.substr(0, CHANNEL_PREFIX.size()) == CHANNEL_PREFIX && name.size() > CHANNEL_PREFIX_CHARS) {
    int channel = name[CHANNEL_PREFIX.size()] - '1';
    if (channel < 0 || channel >= CHANNEL_COUNT) return "no such channel: ";
    return apply_channel_option(panel.channels[static_cast<std::size_t>(channel)], name.substr(CHANNEL_PREFIX_CHARS),
                                value);
  }
  for (const PanelSetting& setting : PANEL_SETTINGS) {
    if (name != setting.option) continue;
    int index = choose(*setting.choices, value);
    if (index < 0) return refusal(*setting.choices);
    panel.*(setting.field) = index;
    return "";
  }
  return "no such setting: ";
}
