// The line settings that the Windows serial driver gets from the
// initialisation byte.
#include <windows.h>

#include <gtest/gtest.h>

#include <array>

#include "platform/serial.h"
#include "platform/windows/windows_backend.h"

namespace {

using plat::windows::ControlLines;

DCB settings_of(uint8_t init_byte, ControlLines control = ControlLines{}) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  // What a driver may have left set: flow control of every kind.
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fOutX = dcb.fInX = dcb.fDsrSensitivity = TRUE;
  dcb.fNull = dcb.fAbortOnError = dcb.fErrorChar = TRUE;
  dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
  plat::windows::line_settings(init_byte, control, dcb);
  return dcb;
}

TEST(LineSettings, EveryBaudCodeGivesItsRate) {
  constexpr std::array<DWORD, 8> rates = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
  for (unsigned code = 0; code < rates.size(); ++code)
    EXPECT_EQ(settings_of(static_cast<uint8_t>(code << 5 | 0x03)).BaudRate, rates[code]) << code;
}

TEST(LineSettings, TheLinksByteIsEightBitsNoParityOneStopBit) {
  DCB dcb = settings_of(0xE3);
  EXPECT_EQ(dcb.BaudRate, 9600u);
  EXPECT_EQ(dcb.ByteSize, 8);
  EXPECT_EQ(dcb.Parity, NOPARITY);
  EXPECT_FALSE(dcb.fParity);
  EXPECT_EQ(dcb.StopBits, ONESTOPBIT);
}

TEST(LineSettings, WordLengthParityAndStopBits) {
  EXPECT_EQ(settings_of(0x00).ByteSize, 5);
  EXPECT_EQ(settings_of(0x01).ByteSize, 6);
  EXPECT_EQ(settings_of(0x02).ByteSize, 7);
  EXPECT_EQ(settings_of(0x0A).Parity, ODDPARITY);
  EXPECT_TRUE(settings_of(0x0A).fParity);
  EXPECT_EQ(settings_of(0x1A).Parity, EVENPARITY);
  // The field's third value, 0x10, is no parity, as on the UART.
  EXPECT_EQ(settings_of(0x12).Parity, NOPARITY);
  EXPECT_FALSE(settings_of(0x12).fParity);
  EXPECT_EQ(settings_of(0x07).StopBits, TWOSTOPBITS);
  EXPECT_EQ(settings_of(0x06).StopBits, TWOSTOPBITS);
  // Two stop bits on five-bit words are one and a half.
  EXPECT_EQ(settings_of(0x04).StopBits, ONE5STOPBITS);
}

TEST(LineSettings, NoFlowControlAndEveryByteAsItCame) {
  DCB dcb = settings_of(0xE3);
  EXPECT_TRUE(dcb.fBinary);
  EXPECT_FALSE(dcb.fOutxCtsFlow);
  EXPECT_FALSE(dcb.fOutxDsrFlow);
  EXPECT_FALSE(dcb.fDsrSensitivity);
  EXPECT_FALSE(dcb.fOutX);
  EXPECT_FALSE(dcb.fInX);
  EXPECT_FALSE(dcb.fNull);
  EXPECT_FALSE(dcb.fErrorChar);
  EXPECT_FALSE(dcb.fAbortOnError);
}

TEST(LineSettings, DtrStaysAsItWasLastSetAndRtsUp) {
  EXPECT_EQ(settings_of(0xE3, {true}).fDtrControl, static_cast<DWORD>(DTR_CONTROL_ENABLE));
  EXPECT_EQ(settings_of(0xE3, {false}).fDtrControl, static_cast<DWORD>(DTR_CONTROL_DISABLE));
  // Whatever the driver had left (handshake), and whatever DTR is.
  EXPECT_EQ(settings_of(0xE3, {true}).fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
  EXPECT_EQ(settings_of(0xE3, {false}).fRtsControl, static_cast<DWORD>(RTS_CONTROL_ENABLE));
}

}  // namespace
