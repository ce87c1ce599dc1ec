cmake_minimum_required(VERSION 3.21)
# Every user-visible text in the sources has its English line, and no line is left over:
# lupdate on a copy of the translation file marks new texts "unfinished" and gone ones "vanished".
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(COPY ${SOURCE_DIR}/resources/tolmar_en_US.ts DESTINATION ${WORKDIR})
# Every library folder (one with its own CMakeLists.txt), so a new folder's texts are checked too.
file(GLOB entries LIST_DIRECTORIES true ${SOURCE_DIR}/*)
set(folders "")
foreach(entry IN LISTS entries)
    get_filename_component(name ${entry} NAME)
    if(IS_DIRECTORY ${entry} AND EXISTS ${entry}/CMakeLists.txt
       AND NOT name MATCHES "^(tests|bench|resources|build)$")
        list(APPEND folders ${entry})
    endif()
endforeach()
execute_process(COMMAND ${LUPDATE} -silent -locations none ${folders} -ts ${WORKDIR}/tolmar_en_US.ts
                RESULT_VARIABLE rc OUTPUT_QUIET ERROR_QUIET)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "lupdate failed with ${rc}")
endif()
file(READ ${WORKDIR}/tolmar_en_US.ts ts)
string(REGEX MATCHALL "<message>[^<]*<source>[^<]*</source>[^<]*<translation type=\"(unfinished|vanished|obsolete)\"" bad "${ts}")
if(bad)
    list(LENGTH bad count)
    message(FATAL_ERROR "${count} texts without an English line or no longer used:\n${bad}")
endif()
