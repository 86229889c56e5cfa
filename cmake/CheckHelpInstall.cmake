# Installs the help pages into a fresh prefix and checks that each page of
# HELP_DIR arrives in PREFIX/HELP unchanged.
#   cmake -DBUILD_DIR=... -DHELP_DIR=... -DPREFIX=... -P CheckHelpInstall.cmake
file(REMOVE_RECURSE "${PREFIX}")
execute_process(COMMAND ${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${PREFIX}" --component Help
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the install of the help pages failed: ${result}")
endif()
file(GLOB pages RELATIVE "${HELP_DIR}" "${HELP_DIR}/*.htm")
if(NOT pages)
  message(FATAL_ERROR "no help pages in ${HELP_DIR}")
endif()
foreach(page IN LISTS pages)
  if(NOT EXISTS "${PREFIX}/HELP/${page}")
    message(FATAL_ERROR "${page} is not installed into HELP")
  endif()
  file(READ "${HELP_DIR}/${page}" source)
  file(READ "${PREFIX}/HELP/${page}" installed)
  if(NOT source STREQUAL installed)
    message(FATAL_ERROR "${page} is installed changed")
  endif()
endforeach()
