// The faults the simulator can be asked to make, and how they change the
// bytes of a reply.
#pragma once
#include <string>
#include <vector>

struct FaultOptions {
  int xoff_after = 0;            // send XOFF after this many characters of a command (0: never)
  int xoff_ms = 200;             // ... and XON this many milliseconds later
  bool lowercase = false;        // lower-case letters between the parts of query answers
  bool lowercase_ready = false;  // ... and of the READY reply
  bool highbit = false;          // bytes with bit 7 set between the parts of query answers
  bool crlf = false;             // CR LF between reply parts
  bool nul = false;              // NUL bytes between reply parts
  bool silent_query = false;     // READY, but no answer to CURV? queries
  bool error_reply = false;      // every CURV? query answered with an error report
  bool no_ready = false;         // the handshake is answered without READY
  bool mute = false;             // nothing is ever answered
  int cut_after = 0;             // answers to queries break off after this many characters (0: never)
  int vanish_after = 0;          // ... and the instrument then leaves the line for good (0: never)
  int vanish_receiving = 0;      // leaves the line once this many characters of a command came in (0: never)
};

enum class ReplyKind {
  None,       // nothing is sent
  Handshake,  // the answer to ";"
  Answer,     // the answer to a query: a curve message or an error report
};

// A reply in its parts; faults go between the parts. The last part is the ";".
struct Reply {
  ReplyKind kind = ReplyKind::None;
  std::vector<std::string> parts;
};

// The bytes that go on the line for `reply`: an answer to a query cut
// short where cut_after or vanish_after says.
std::string render_reply(const Reply& reply, const FaultOptions& faults);

// Whether the instrument leaves the line once the answer to `reply` is out.
bool leaves_after(const Reply& reply, const FaultOptions& faults);
