// Sending a finished plot to the plotter on LPT1, LPT2, COM1 or COM2, as the
// PLOTTER= entry of the settings file names it.
#pragma once
#include <cstdint>

#include "settings/settings.h"

// Port codes of the PLOTTER= entry.
constexpr int PLOTTER_LPT1 = 0;
constexpr int PLOTTER_LPT2 = 1;
constexpr int PLOTTER_COM1 = 2;
constexpr int PLOTTER_COM2 = 3;

struct PlotterSetup {
  int port;
  int baud_code;  // 0 to 7: 110 to 9600 baud; any other: 9600
  int parity;     // 0 none, 1 even, 2 odd
  int data_bits;  // 7 or 8
  int stop_bits;  // 1 or 2
};

// A value slot as a decimal number: leading blanks, an optional sign, digits;
// an empty slot, or one that starts with no digit, is 0.
int slot_number(const SettingSlot& slot);

// The PLOTTER= entry; ends the run with -57 when it cannot be read.
PlotterSetup read_plotter_setup();
// The baud rate a baud code stands for.
unsigned plotter_baud_rate(int baud_code);

// Initialises serial port `port` and returns its status word, or 0 without
// touching the port when a setting is not one that works.
uint16_t com_open(int port, unsigned baud, int parity, int stop_bits, int data_bits);
// One character to the plotter, after waiting for the port; ESC ends the run.
void lpt_put(int printer_port, uint8_t ch);
void com_put(uint8_t ch);
