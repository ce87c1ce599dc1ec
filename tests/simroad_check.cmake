cmake_minimum_required(VERSION 3.21)
# One road to an aircraft: outside sim/ nothing writes to a simulator back-end, holds one it could
# write to, casts to a concrete back-end or reads the dispatcher's target to pick agent or local;
# the dispatcher alone decides, and the back-ends and the agent encoder alone spell a simulator's
# or an agent's names. The main window (app/) hands the link to the dispatcher and so may name
# the interface, but writes through it just the same. The code is read as the compiler reads it
# (tests/checks/sourcescan.cpp): comments and strings are no code, and a statement over several
# lines is one.

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

set(backend_write "(backend|Backend|m_backend)[A-Za-z_]*(\\(\\))?(->|\\.)(setData|transmitEvent|setPosition|setCamera[A-Za-z0-9]*|cameraZoom(In|Out)|loadFlightPlan|setWeatherObservation|perform|requestSimVarOnce)\\(")
set(writable_holder "QPointer<ISimBackend>|(^|[^t] )ISimBackend[*&] *m_|setSimBackend\\(ISimBackend|setBackend\\(ISimBackend")
set(concrete_cast "_cast<(XPlaneBackend|SimConnectBackend|VantrelClient)[ *>]")
set(target_choice "target\\(\\)( *\\.isEmpty\\(\\)| *[!=]=)|agent(Lat|Lon|Alt|Heading)\\(|sendAgentCommand\\(")

library_sources(sources)
set(outside "")
foreach(source IN LISTS sources)
    if(NOT source MATCHES "^sim/")
        list(APPEND outside ${source})
    endif()
endforeach()

scan_sources(problems OPTIONS
    --label "writes to a back-end instead of the dispatcher" --code "${backend_write}"
    --label "holds a back-end it could write to" --code "${writable_holder}"
    --label "casts to a concrete back-end" --code "${concrete_cast}"
    --label "chooses agent or local by the dispatcher's target" --code "${target_choice}"
    FILES ${outside})

fail_on_problems("A road to the aircraft outside the dispatcher" "${problems}")
