# Run by CPack in the package's staging tree, after the install and before
# the package is made: what only a Debian package holds. The manual pages
# and the changelog are compressed (gzip -9n: no name or time stamp, so the
# same bytes every time).
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${usr}/${CPACK_Q57_DOCDIR}")

file(COPY "${CPACK_Q57_CHANGELOG}" DESTINATION "${docdir}")
file(GLOB pages "${usr}/${CPACK_Q57_MANDIR}/man*/*")
foreach(file IN LISTS pages ITEMS "${docdir}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(MAKE_DIRECTORY "${usr}/share/lintian/overrides")
file(COPY_FILE "${CPACK_Q57_LINTIAN_OVERRIDES}" "${usr}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")
