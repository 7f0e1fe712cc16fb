// Runs a built program on Windows and keeps what it printed as bytes.
//
// run_program reads a program's streams as a Windows program reads text,
// with CR LF as the line end; this keeps the bytes as written, for the
// tests that look at the line ends themselves.
#pragma once
#include <string>
#include <vector>

#include "tests/support/run_program.h"

RunResult run_program_bytes(const std::vector<std::string>& argv, const RunOptions& opts = {});

// Text as a text-mode read gives it: each CR LF as one LF.
std::string crlf_as_lf(const std::string& bytes);
