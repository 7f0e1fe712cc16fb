// The manual pages in docs/man, and what the tests read out of them.
#pragma once
#include <string>
#include <vector>

// The pages there are, by file name ("gridwave.1").
std::vector<std::string> man_page_names();

// The whole page source.
std::string man_page(const std::string& name);

// The lines of one section (".Sh NAME" up to the next ".Sh"), without the
// ".Sh" line itself.
std::vector<std::string> page_section(const std::string& page, const std::string& section);

// A message as the page shows it, from ".It STATUS Sy TEXT" in DIAGNOSTICS:
// its status and its text up to the first argument (".Ar"), escapes undone.
struct PageMessage {
  int status;
  std::string text;
};
std::vector<PageMessage> page_messages(const std::string& page);

// True when a list item of the page names the option: ".It Fl x", or
// ".It Fl \\-ref1 Ar file , Fl \\-ref2 ..." for each of the options it names.
bool page_lists_option(const std::string& page, const std::string& option);
