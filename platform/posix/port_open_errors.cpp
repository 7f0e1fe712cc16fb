// What an open's errno says of the port behind a device, for the serial
// ports and the printer ports alike.
#include <cerrno>

#include "platform/posix/posix_backend.h"

namespace plat::posix {

PortState port_state_of_error(int error) {
  switch (error) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return PortState::no_device;
    case EACCES:
    case EPERM:
      return PortState::permission_denied;
    case EBUSY:  // TIOCEXCL; lp_open's busy bit, usblp_open's "used": another program has it open
      return PortState::busy;
    default:
      return PortState::failed;
  }
}

}  // namespace plat::posix
