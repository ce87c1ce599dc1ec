# The .h and .cpp files of the program's library folders (each top-level folder with a
# CMakeLists.txt, except the ones that hold no library code and the folders named after `out`),
# relative to SOURCE_DIR. Shared by the checks that read the sources.
function(library_sources out)
    file(GLOB entries LIST_DIRECTORIES true RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*)
    set(sources "")
    foreach(folder IN LISTS entries)
        if(NOT IS_DIRECTORY ${SOURCE_DIR}/${folder} OR NOT EXISTS ${SOURCE_DIR}/${folder}/CMakeLists.txt
           OR folder IN_LIST ARGN OR folder MATCHES "^(tests|bench|resources|scripts|build)$")
            continue()
        endif()
        file(GLOB_RECURSE found RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${folder}/*.h ${SOURCE_DIR}/${folder}/*.cpp)
        list(APPEND sources ${found})
    endforeach()
    set(${out} ${sources} PARENT_SCOPE)
endfunction()

# Runs the source reader (tests/checks/sourcescan.cpp, its program given as SCANNER) on `FILES`
# (relative to SOURCE_DIR) with the reader's `OPTIONS` (--cmake, --icase, labels and rules) and
# stores what it finds in `out`, one "<file>:<line>: <label> (<piece>)" a line.
function(scan_sources out)
    cmake_parse_arguments(S "" "" "OPTIONS;FILES" ${ARGN})
    if(NOT SCANNER OR NOT EXISTS "${SCANNER}")
        message(FATAL_ERROR "The source reader is not built (SCANNER=${SCANNER}): build the sourcescan target")
    endif()
    set(${out} "" PARENT_SCOPE)
    if(NOT S_FILES)
        return()
    endif()
    execute_process(COMMAND ${SCANNER} ${S_OPTIONS} --root ${SOURCE_DIR} -- ${S_FILES}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE found ERROR_VARIABLE err)
    if(NOT rc EQUAL 0)
        message(FATAL_ERROR "The source reader failed (${rc}): ${err}")
    endif()
    set(${out} "${found}" PARENT_SCOPE)
endfunction()

# Fails the check with `title` and the problems found, when there are any.
function(fail_on_problems title problems)
    if(NOT problems STREQUAL "")
        message(FATAL_ERROR "${title}:\n${problems}")
    endif()
endfunction()
