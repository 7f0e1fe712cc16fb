# Run by CPack in the package's staging tree, after the install and before
# the package is made: what only a Debian package holds. The manual pages
# and the changelog are compressed (gzip -9n: no name or time stamp, so the
# same bytes every time); the programs, stripped already, lose the
# compiler's notes too, as Debian's own packages do.
set(usr "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
set(docdir "${usr}/${CPACK_Q57_DOCDIR}")

file(COPY "${CPACK_Q57_CHANGELOG}" DESTINATION "${docdir}")
file(GLOB pages "${usr}/${CPACK_Q57_MANDIR}/man*/*")
foreach(file IN LISTS pages ITEMS "${docdir}/changelog")
  execute_process(COMMAND gzip -9nf "${file}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(MAKE_DIRECTORY "${usr}/share/lintian/overrides")
file(COPY_FILE "${CPACK_Q57_LINTIAN_OVERRIDES}" "${usr}/share/lintian/overrides/${CPACK_PACKAGE_NAME}")

file(GLOB programs "${usr}/bin/*")
execute_process(COMMAND "${CPACK_Q57_STRIP}" --remove-section=.comment ${programs} COMMAND_ERROR_IS_FATAL ANY)
