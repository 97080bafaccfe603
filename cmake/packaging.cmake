# What the Linux packages hold besides the programs and the data (both installed by their own
# CMakeLists.txt): the licences, the README, a man page per program made from its --help, and
# the CPack settings of the Debian package (cpack -G DEB in the build folder).
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_SOURCE_DIR}/NOTICE ${CMAKE_SOURCE_DIR}/README.md
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The README's links lead into docs/, which goes beside it.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/docs DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Debian's copyright file: the MIT licence of the code, CC BY 4.0 of the data.
install(FILES ${CMAKE_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Man pages: help2man runs every program with --help (from the build folder, which holds no
# data, so that the defaults show as the relative paths they are), gzip as Debian keeps them.
find_program(GLYPHON_HELP2MAN help2man)
set(GLYPHON_MAN_PROGRAMS
  "glyphon-batch|recognise a stream of handprinted character images"
  "glyphon-stream|make an image stream from handwriting"
  "glyphon-samples|make a sample file from pen trajectories and font glyphs"
  "glyphon-select|choose samples per character by measured accuracy")
if(TARGET glyphon_python)
  list(APPEND GLYPHON_MAN_PROGRAMS "glyphon-cluster|glyphon-batch's run on a Dask cluster")
endif()
if(GLYPHON_WINDOW)
  list(APPEND GLYPHON_MAN_PROGRAMS
    "glyphon|the window that recognises handprinted characters by elastic matching"
    "glyphon-pad|a writing pad that reads your characters and learns your hand")
endif()
if(GLYPHON_HELP2MAN)
  set(man_pages)
  foreach(entry IN LISTS GLYPHON_MAN_PROGRAMS)
    string(REPLACE "|" ";" entry "${entry}")
    list(GET entry 0 program)
    list(GET entry 1 summary)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    # glyphon-cluster is a script in the build folder over the Python package.
    if(TARGET ${program})
      set(program_dir $<TARGET_FILE_DIR:${program}>)
      set(program_target ${program})
    else()
      set(program_dir ${CMAKE_BINARY_DIR})
      set(program_target glyphon_python)
    endif()
    add_custom_command(OUTPUT ${page}.gz
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env "PATH=${program_dir}:$ENV{PATH}"
              ${GLYPHON_HELP2MAN} --no-info --no-discard-stderr
              --version-string=${PROJECT_VERSION} --name=${summary} --output=${page} ${program}
      COMMAND gzip -9nf ${page}
      DEPENDS ${program_target}
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
      VERBATIM)
    list(APPEND man_pages ${page}.gz)
  endforeach()
  add_custom_target(glyphon_man_pages ALL DEPENDS ${man_pages})
  install(FILES ${man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no man pages (scripts/install-deps.sh installs it)")
endif()

# The Debian package: everything above under /usr, its dependencies read from the shared
# libraries that the programs link (dpkg-shlibdeps), and the face the pictures' texts are drawn in,
# which the programs find through fontconfig at run time.
set(CPACK_PACKAGE_NAME glyphon)
set(CPACK_PACKAGE_VENDOR "The Glyphon developers")
set(CPACK_PACKAGE_CONTACT "The Glyphon developers <glyphon@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "recognises handprinted characters by elastic matching")
set(CPACK_PACKAGE_DESCRIPTION "Glyphon recognises handprinted characters (0-9, A-Z, a-z) by elastic
matching: every sample is bent onto the thinned input by a self-organising training, and
deformation energies rank the characters. It brings a window with a demo, a writing pad that
learns your hand, a batch program and the tools that make samples and image streams.")
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_FILE_NAME glyphon_${PROJECT_VERSION}_amd64)
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
# glyphon-cluster and the Python module glyphon need Debian's python3 (the module is built for
# it) and, for the cluster run, Dask; the rest of Glyphon works without them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "hershey-fonts-data, python3, python3-dask, python3-distributed")
# Python writes its byte code beside the package's modules when they are first imported; those
# files are not the package's, so they go before the package is removed (as Debian's py3clean).
if(TARGET glyphon_python)
  file(WRITE ${CMAKE_BINARY_DIR}/debian/prerm "#!/bin/sh
set -e
rm -rf /usr/lib/python3/dist-packages/glyphon/__pycache__
")
  file(CHMOD ${CMAKE_BINARY_DIR}/debian/prerm PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
       GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
  set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/prerm)
endif()
include(CPack)
