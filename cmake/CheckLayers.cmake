# Fails when a file includes a header from a layer above its own:
#   - src/platform/ includes nothing from a program folder or the main block;
#   - a program folder includes only from itself, the folders before it in
#     APP_FOLDERS and platform/ (the hubs' members defined in later folders are
#     declared in core/ and need no include the other way);
#   - tests/platform/ and the platform test support include nothing of the program.
# A path climbing out of its folder ("../") is refused everywhere, so the check
# cannot be walked around.
# Run as: cmake -DSRC_DIR=... -DTESTS_DIR=... -DAPP_FOLDERS=a,b,...
#               -DPLATFORM_SUPPORT=x.h,y.cpp,... -P CheckLayers.cmake

string(REPLACE "," ";" APP_FOLDERS "${APP_FOLDERS}")
string(REPLACE "," ";" PLATFORM_SUPPORT "${PLATFORM_SUPPORT}")
set(faults "")

# Appends a fault for every include of file that starts with one of the
# forbidden prefixes or climbs out with "../".
function(check_file file)
  set(forbidden ${ARGN})
  file(STRINGS "${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    set(bad FALSE)
    if(header MATCHES "(^|/)\\.\\./")
      set(bad TRUE)
    endif()
    foreach(prefix IN LISTS forbidden)
      string(FIND "${header}" "${prefix}" at)
      if(at EQUAL 0)
        set(bad TRUE)
      endif()
    endforeach()
    if(bad)
      file(RELATIVE_PATH rel "${SRC_DIR}/.." "${file}")
      set(faults "${faults}  ${rel}: #include \"${header}\"\n" PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

function(check_tree dir)
  file(GLOB_RECURSE files "${dir}/*.cpp" "${dir}/*.h")
  foreach(f IN LISTS files)
    check_file("${f}" ${ARGN})
    set(faults "${faults}" PARENT_SCOPE)
  endforeach()
endfunction()

set(program_prefixes "Quilmar4.h")
foreach(folder IN LISTS APP_FOLDERS)
  list(APPEND program_prefixes "${folder}/")
endforeach()

check_tree("${SRC_DIR}/platform" ${program_prefixes})

set(later ${program_prefixes})
foreach(folder IN LISTS APP_FOLDERS)
  list(REMOVE_ITEM later "${folder}/")
  check_tree("${SRC_DIR}/${folder}" ${later})
endforeach()

# The program's test support is whatever in tests/support/ is not platform support.
file(GLOB support_files RELATIVE "${TESTS_DIR}/support" "${TESTS_DIR}/support/*")
set(program_support ${support_files})
list(REMOVE_ITEM program_support ${PLATFORM_SUPPORT})
set(test_forbidden ${program_prefixes})
foreach(f IN LISTS program_support)
  list(APPEND test_forbidden "support/${f}")
endforeach()
check_tree("${TESTS_DIR}/platform" ${test_forbidden})
foreach(f IN LISTS PLATFORM_SUPPORT)
  check_file("${TESTS_DIR}/support/${f}" ${test_forbidden})
endforeach()

if(faults)
  message(FATAL_ERROR "Includes against the layers:\n${faults}")
endif()
message(STATUS "Layers kept")
