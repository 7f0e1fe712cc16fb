#include "driver/output_file.h"

#include "driver/errors.h"

plat::OwnedTextFile create_output(const char* path, bool standard_output) {
  plat::OwnedTextFile out(standard_output ? plat::text_create_standard_output() : plat::text_create(path));
  if (!out) fatal_file_error(E_OUTPUT_OPEN, path, plat::open_error(), plat::open_error_note());
  if (plat::text_failed(out.get())) fatal_file_error(E_OUTPUT_WRITE, path, plat::text_error(out.get()));
  return out;
}

void commit_output_file(plat::TextFile* out, const char* path) {
  if (!plat::text_commit(out)) fatal_file_error(E_OUTPUT_WRITE, path, plat::text_error(out));
}
