// The line settings of the initialisation byte in the driver's terms.
#include "platform/serial.h"
#include "platform/windows/windows_backend.h"

namespace {

// The sizes of the word length codes, in the order of the byte's field.
constexpr BYTE WORD_SIZES[4] = {5, 6, 7, 8};
// Two stop bits on a five-bit word are one and a half, as the UART makes them.
constexpr BYTE SHORTEST_WORD = 5;

}  // namespace

namespace plat::windows {

void line_settings(uint8_t init_byte, const ControlLines& control, DCB& dcb) {
  dcb.BaudRate = INIT_BAUD_RATES[init_byte >> INIT_BAUD_SHIFT];
  dcb.ByteSize = WORD_SIZES[init_byte & INIT_WORD_BITS];
  const uint8_t parity = init_byte & INIT_PARITY_BITS;
  dcb.Parity = parity == INIT_PARITY_ODD ? ODDPARITY : parity == INIT_PARITY_EVEN ? EVENPARITY : NOPARITY;
  dcb.fParity = dcb.Parity != NOPARITY;
  if (!(init_byte & INIT_TWO_STOP_BITS))
    dcb.StopBits = ONESTOPBIT;
  else
    dcb.StopBits = dcb.ByteSize == SHORTEST_WORD ? ONE5STOPBITS : TWOSTOPBITS;
  dcb.fBinary = TRUE;
  // DTR stays as it was last set, RTS up.
  dcb.fDtrControl = control.dtr ? DTR_CONTROL_ENABLE : DTR_CONTROL_DISABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  // The modem lines are the link's own checks, and DC1 and DC3 reach it
  // like any other character.
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fTXContinueOnXoff = TRUE;
  // Every byte as it came, NUL and bad ones too; an error does not stop
  // the port until it is cleared.
  dcb.fNull = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fAbortOnError = FALSE;
}

}  // namespace plat::windows
