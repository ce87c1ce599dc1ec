# Runs a program in a network namespace of its own beside a process named like X-Plane that answers
# on X-Plane's port there (the stand-in, STANDIN, copied under the name "X-Plane"), and fails when
# the program sent it anything: what runs on the machine must not change what a test or the
# screenshot run does. The namespace keeps the stand-in off this machine's own X-Plane port and the
# program off any simulator that really runs here.
#
#   -DSTANDIN=<xplanestandin> -DWORKDIR=<folder> -DPROGRAM=<program> [-DARGS=<a;b>] [-DSETTINGS=<ini text>]
#
# SETTINGS, when given, is written as Tolmar.ini beside a copy of the program, which then runs from
# there. Without `ip` or the right to make a namespace the run is skipped, with the reason.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR}/app)
set(program ${PROGRAM})
if(DEFINED SETTINGS)
    file(COPY ${PROGRAM} DESTINATION ${WORKDIR}/app)
    file(WRITE ${WORKDIR}/app/Tolmar.ini "${SETTINGS}")
    get_filename_component(name ${PROGRAM} NAME)
    set(program ${WORKDIR}/app/${name})
endif()
file(COPY_FILE ${STANDIN} "${WORKDIR}/X-Plane")

find_program(IP ip PATHS /usr/sbin /sbin)
if(NOT IP)
    message(STATUS "SKIPPED: cannot make a network namespace: no ip program (iproute2)")
    return()
endif()
string(RANDOM LENGTH 8 ALPHABET abcdefghijklmnopqrstuvwxyz0123456789 suffix)
set(ns tolmar-test-${suffix})
execute_process(COMMAND ${IP} netns add ${ns} RESULT_VARIABLE rc ERROR_VARIABLE why)
if(NOT rc EQUAL 0)
    string(STRIP "${why}" why)
    message(STATUS "SKIPPED: cannot make a network namespace: ${why}")
    return()
endif()
execute_process(COMMAND ${IP} netns exec ${ns} ${IP} link set lo up RESULT_VARIABLE rc ERROR_VARIABLE why)
if(rc EQUAL 0)
    execute_process(COMMAND ${IP} netns exec ${ns} "${WORKDIR}/X-Plane" 49000 ${program} ${ARGS}
                    WORKING_DIRECTORY ${WORKDIR} RESULT_VARIABLE rc TIMEOUT 280)
    set(what "${PROGRAM} beside X-Plane ended with ${rc}")
else()
    set(what "loopback of the namespace did not come up: ${why}")
endif()
execute_process(COMMAND ${IP} netns del ${ns})
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what}")
endif()
