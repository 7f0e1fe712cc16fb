# Run by CPack once the suite's package is made: the second binary package,
# python3-q57, the q57 module alone, made with dpkg-deb beside the first.
# The module's files are its install component, installed into a staging
# folder of their own and moved from the version's own dist-packages
# (where `make install` puts them under /usr/local) to Debian's place for
# the packages of every Python 3, /usr/lib/python3/dist-packages. Like the
# suite's package it has its copyright file, its compressed changelog, its
# stripped object and the dependencies dpkg-shlibdeps finds.
set(name "${CPACK_Q57_PYTHON_PACKAGE}")
set(work "${CPACK_TOPLEVEL_DIRECTORY}/${name}")
set(root "${work}/root")
file(REMOVE_RECURSE "${work}")
file(MAKE_DIRECTORY "${root}/DEBIAN")

execute_process(
  COMMAND "${CMAKE_COMMAND}" -E env "DESTDIR=${root}"
          "${CMAKE_COMMAND}" --install "${CPACK_Q57_BUILD_DIR}" --component python --prefix /usr --strip
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
set(installed "${root}/usr/${CPACK_Q57_PYTHON_INSTALL_DIR}")
set(packages "${root}/usr/lib/python3/dist-packages")
if(NOT IS_DIRECTORY "${installed}")
  message(FATAL_ERROR "${name}: the module's install left no ${installed}")
endif()
file(MAKE_DIRECTORY "${packages}")
file(RENAME "${installed}" "${packages}/q57")
file(REMOVE_RECURSE "${root}/usr/lib/python${CPACK_Q57_PYTHON_VERSION}")

# A module is read, not run: no execute bits, as Debian's own have them.
file(GLOB objects "${packages}/q57/*.so")
execute_process(COMMAND "${CPACK_Q57_STRIP}" --remove-section=.comment --remove-section=.note ${objects}
                COMMAND_ERROR_IS_FATAL ANY)
file(CHMOD ${objects} PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)

set(docdir "${root}/usr/share/doc/${name}")
file(MAKE_DIRECTORY "${docdir}")
file(COPY_FILE "${CPACK_Q57_COPYRIGHT}" "${docdir}/copyright")
file(COPY_FILE "${CPACK_Q57_CHANGELOG}" "${docdir}/changelog")
execute_process(COMMAND gzip -9nf "${docdir}/changelog" COMMAND_ERROR_IS_FATAL ANY)

# dpkg-shlibdeps reads debian/control of the folder it is run in, and
# takes the folder holding DEBIAN for the package's root.
file(WRITE "${work}/debian/control" "")
execute_process(COMMAND dpkg-shlibdeps -O ${objects} WORKING_DIRECTORY "${work}"
                OUTPUT_VARIABLE shlibs OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
string(REGEX REPLACE "^shlibs:Depends=" "" shlibs "${shlibs}")
# The compiled half is built for one version of Python alone.
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)$" version "${CPACK_Q57_PYTHON_VERSION}")
math(EXPR next_minor "${CMAKE_MATCH_2} + 1")
set(python "python3 (>= ${CPACK_Q57_PYTHON_VERSION}~), python3 (<< ${CMAKE_MATCH_1}.${next_minor})")

execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE architecture
                OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND du -sk --apparent-size "${root}/usr" OUTPUT_VARIABLE size COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "^[0-9]+" size "${size}")

file(GLOB_RECURSE files RELATIVE "${root}" "${root}/*")
list(SORT files)
set(md5sums "")
foreach(file IN LISTS files)
  file(MD5 "${root}/${file}" sum)
  string(APPEND md5sums "${sum}  ${file}\n")
endforeach()

string(REPLACE "\n" "\n " description "${CPACK_Q57_PYTHON_DESCRIPTION}")
file(WRITE "${root}/DEBIAN/md5sums" "${md5sums}")
file(WRITE "${root}/DEBIAN/control"
"Package: ${name}
Source: ${CPACK_PACKAGE_NAME}
Version: ${CPACK_PACKAGE_VERSION}
Architecture: ${architecture}
Maintainer: ${CPACK_PACKAGE_CONTACT}
Installed-Size: ${size}
Depends: ${python}, python3-numpy, ${shlibs}
Section: python
Priority: optional
Description: ${CPACK_Q57_PYTHON_SUMMARY}
 ${description}
")

set(directory "${CPACK_PACKAGE_DIRECTORY}")
if(NOT directory)
  set(directory "${CPACK_Q57_BUILD_DIR}")
endif()
execute_process(
  COMMAND dpkg-deb --root-owner-group --build "${root}"
          "${directory}/${name}_${CPACK_PACKAGE_VERSION}_${architecture}.deb"
  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
