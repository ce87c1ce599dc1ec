# Runs "tolmar --screenshot" in a fresh working folder and checks what it leaves behind; then once
# more where a regular file takes the place of the "screenshots" folder.
#
# The program runs from an application folder of the test's own (a copy beside its own settings,
# with the start-up connect off), never from the build's, whose settings any run may have left;
# and while it runs an X-Plane stand-in (STANDIN) answers on this machine's X-Plane port, which it
# must not reach. Should that port be taken, the run goes on without the stand-in.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/app)
file(COPY ${TOLMAR} DESTINATION ${WORKDIR}/app)
file(WRITE ${WORKDIR}/app/Tolmar.ini "autoConnect=false\n")
get_filename_component(program ${TOLMAR} NAME)
set(TOLMAR ${WORKDIR}/app/${program})

execute_process(COMMAND ${STANDIN} 49000 ${TOLMAR} --screenshot WORKING_DIRECTORY ${WORKDIR}
                RESULT_VARIABLE rc TIMEOUT 100)
if(rc EQUAL 77)
    message(STATUS "X-Plane's port is taken on this machine: the run goes without the stand-in")
    execute_process(COMMAND ${TOLMAR} --screenshot WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE rc TIMEOUT 100)
endif()
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tolmar --screenshot ended with ${rc}")
endif()
foreach(name 01_Map 02_FlightPlan 03_Weather 04_Aircraft 05_PFD 06_Pushback 07_Failures 08_Network 09_Settings)
    if(NOT EXISTS ${WORKDIR}/screenshots/${name}.png)
        message(FATAL_ERROR "missing screenshots/${name}.png")
    endif()
endforeach()
file(GLOB shots ${WORKDIR}/screenshots/*.png)
list(LENGTH shots count)
if(NOT count EQUAL 9)
    message(FATAL_ERROR "expected 9 screenshots, found ${count}")
endif()
file(STRINGS ${WORKDIR}/logs/tolmar.log lines)
list(GET lines 0 first)
if(NOT first MATCHES "^\\[[0-9:.]+\\] \\[INFO\\] \\[Main\\] Tolmar v0.3.0 started$")
    message(FATAL_ERROR "unexpected first log line: ${first}")
endif()
# What the libraries report through qWarning() and its siblings lands in the same log (the bridge
# finds no CA certificate in a fresh folder, for one).
list(FILTER lines INCLUDE REGEX "^\\[[0-9:.]+\\] \\[(DEBUG|INFO|WARN|ERROR)\\] \\[Qt\\] ")
if(NOT lines)
    message(FATAL_ERROR "no Qt message in logs/tolmar.log")
endif()
# Each picture shows its page: none is blank, and the flight display sits at its position.
execute_process(COMMAND ${PROBE} ${WORKDIR}/screenshots RESULT_VARIABLE rc ERROR_VARIABLE reasons)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "screenshots do not show their pages:\n${reasons}")
endif()

# "screenshots" is a file: no folder can be made, every save is skipped, the series still ends.
set(blocked ${WORKDIR}/blocked)
file(MAKE_DIRECTORY ${blocked})
file(WRITE ${blocked}/screenshots "not a folder")
execute_process(COMMAND ${TOLMAR} --screenshot WORKING_DIRECTORY ${blocked}
                RESULT_VARIABLE rc TIMEOUT 100)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "tolmar --screenshot beside a file named screenshots ended with ${rc}")
endif()
if(IS_DIRECTORY ${blocked}/screenshots)
    message(FATAL_ERROR "the file named screenshots was replaced by a folder")
endif()
file(READ ${blocked}/screenshots kept)
if(NOT kept STREQUAL "not a folder")
    message(FATAL_ERROR "the file named screenshots was written to")
endif()
