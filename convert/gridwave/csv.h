// The comma-separated form (-c, or an output named *.csv): a row of column
// names, then the table's rows with commas between their fields and numbers
// that read back exactly. The settings block belongs to the TAB table only.
#pragma once
#include <string_view>

#include "convert/text_output.h"

constexpr std::string_view CSV_SEPARATOR = ",";

// One field, as it is or, when it holds a comma, a double quote, CR or LF,
// between double quotes with each of its double quotes doubled. A line end
// inside a field goes to disk as CR LF, as every line end of the file does.
void write_csv_field(TextBuffer& out, std::string_view text);

// The row of column names of a curve of this channel (XY or not), in the
// order of the table's columns.
void write_csv_heading(TextBuffer& out, int channel);
