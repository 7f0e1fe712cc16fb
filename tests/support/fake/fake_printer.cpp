#include "tests/support/fake/fake_printer.h"

#include <array>
#include <cstdio>
#include <deque>

#include "tests/support/fake/fake.h"

namespace {

// A port number without a port reads as nothing at all.
constexpr uint8_t NO_PORT_STATUS = 0;

struct FakePrinter {
  uint8_t status = fake::PRINTER_READY;
  std::deque<uint8_t> queued;
  std::string output;
  std::string calls;
  std::string device;
  plat::PortState open_state = plat::PortState::present;
  std::string open_reason;
};

std::array<FakePrinter, plat::PRINTER_PORTS>& printers() {
  static std::array<FakePrinter, plat::PRINTER_PORTS> ports;
  return ports;
}

void reset_printers() { printers().fill(FakePrinter{}); }

const bool registered = (fake::on_reset(reset_printers), true);

FakePrinter* printer(int port) {
  if (port < 0 || port >= plat::PRINTER_PORTS) return nullptr;
  return &printers()[static_cast<std::size_t>(port)];
}

// Outside the range of ports, to be a valid reference for bad numbers.
FakePrinter& checked(int port) {
  static FakePrinter none;
  FakePrinter* p = printer(port);
  return p ? *p : none;
}

}  // namespace

namespace fake {

void set_printer_status(int port, uint8_t status) { checked(port).status = status; }

void queue_printer_status(int port, std::initializer_list<uint8_t> statuses) {
  checked(port).queued.insert(checked(port).queued.end(), statuses);
}

void set_printer_device(int port, const std::string& path) { checked(port).device = path; }

void set_printer_open_failure(int port, plat::PortState state, const std::string& reason) {
  FakePrinter& p = checked(port);
  p.open_state = state;
  p.open_reason = reason;
  p.status = plat::PRINTER_TIMEOUT;
}

const std::string& printer_output(int port) { return checked(port).output; }
const std::string& printer_calls(int port) { return checked(port).calls; }

}  // namespace fake

namespace plat {

const char* printer_device(int port) {
  FakePrinter* p = printer(port);
  return p ? p->device.c_str() : "";
}

// The scripted printer only holds a byte or takes it: no write fails for good.
const char* printer_write_failure(int) { return nullptr; }

PortInfo printer_port_info(int port) {
  PortInfo info{};
  info.state = PortState::present;
  FakePrinter* p = printer(port);
  if (!p) return info;
  std::snprintf(info.device.data(), info.device.size(), "%s", p->device.c_str());
  std::snprintf(info.reason.data(), info.reason.size(), "%s", p->open_reason.c_str());
  info.state = p->open_state;
  return info;
}

uint8_t printer_status(int port) {
  (void)registered;
  FakePrinter* p = printer(port);
  if (!p) return NO_PORT_STATUS;
  p->calls += fake::PRINTER_CALL_STATUS;
  if (p->queued.empty()) return p->status;
  uint8_t status = p->queued.front();
  p->queued.pop_front();
  return status;
}

uint8_t printer_print(int port, const uint8_t* bytes, std::size_t n, std::size_t& taken) {
  taken = 0;
  FakePrinter* p = printer(port);
  if (!p) return NO_PORT_STATUS;
  p->calls += fake::PRINTER_CALL_PRINT;
  p->output.append(reinterpret_cast<const char*>(bytes), n);
  taken = n;
  return p->status;
}

}  // namespace plat
