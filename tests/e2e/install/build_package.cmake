# The package_build fixture: a fresh package of the build tree in
# PACKAGE_DIR, so that an older one left there cannot be taken for it.
file(REMOVE_RECURSE "${PACKAGE_DIR}")
execute_process(COMMAND "${CPACK_COMMAND}" --config "${CPACK_CONFIG}" -B "${PACKAGE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
