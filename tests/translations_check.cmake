# Every user-visible text in the sources has its English line, and no line is left over:
# lupdate on a copy of the translation file marks new texts "unfinished" and gone ones "vanished".
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
file(COPY ${SOURCE_DIR}/resources/tolmar_en_US.ts DESTINATION ${WORKDIR})
execute_process(COMMAND ${LUPDATE} -silent -locations none
                        ${SOURCE_DIR}/app ${SOURCE_DIR}/sim ${SOURCE_DIR}/navimport ${SOURCE_DIR}/navdata
                        ${SOURCE_DIR}/platform -ts ${WORKDIR}/tolmar_en_US.ts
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
