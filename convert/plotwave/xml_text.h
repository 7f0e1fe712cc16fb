// Text as XML character data.
#pragma once
#include <string_view>

#include "platform/files.h"

// Writes text as the content of an element: the markup characters as their
// entities, well-formed UTF-8 as it is. Control characters and bytes that are
// no part of a well-formed UTF-8 sequence are dropped, since no XML document
// may hold them (or a reader would have to guess them).
void write_xml_text(plat::TextFile* out, std::string_view text);
