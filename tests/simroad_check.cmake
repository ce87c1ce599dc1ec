cmake_minimum_required(VERSION 3.21)
# One road to an aircraft: outside sim/ nothing writes to a simulator back-end, holds one it could
# write to, casts to a back-end type or reads the dispatcher's choice to pick agent or local; the
# dispatcher and its roads alone decide, and the back-ends and the agent encoder alone spell a
# simulator's or an agent's names. The check reads what is called, not what it is named:
# - which files outside sim/ may include the back-end interface, the back-end manager, a concrete
#   back-end, the agent server or the agent protocol (the short list below: the main window and the start-up,
#   which compose, and the views of the agents and of this simulator's link, which only read);
# - a write only a back-end takes, on any receiver, and an operation performed on anything but the
#   dispatcher or a road;
# - a cast to a back-end type in any form (the C++ casts, qobject_cast, a C cast);
# - a holder of a back-end it could write to, whatever its name;
# - the dispatcher's choice read (target()) or an agent sent to past the roads (sendToAgent).
# The code is read as the compiler reads it (tests/checks/sourcescan.cpp): comments and strings are
# no code, and a statement over several lines is one.

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

set(allowed_includes
    "^app/(mainwindow[a-z0-9_]*|startup)\\.(h|cpp)$"
    "^services/fuelbackendlink\\.cpp$"
    "^recording/(flightrecorder|statisticstab|statisticstab_approach)\\.cpp$"
    "^instructor/(alertengine|atcpanel|bridgetab|targetpanel|scenariomanager)\\.cpp$")

set(restricted_include "#[ ]*include[ ]*[\"<]sim/(isimbackend|simbackendmanager|xplanebackend|simconnectbackend|simconnectbackend_p|vantrelclient|bridgeserver|agentprotocol|agentsocketworker|simroads_p)\\.h[\">]")
set(backend_only_write "(^|[^A-Za-z0-9_])(transmitEvent|setCamera[A-Za-z0-9]*|cameraZoom(In|Out)|loadFlightPlan|setWeatherObservation|requestSimVarOnce|writeWeather|writeFlightPlan)\\(")
set(backend_write "(backend|Backend|m_backend)[A-Za-z_]*(\\(\\))?(->|\\.)(setData|setPosition)\\(")
set(stray_perform "(^|[^A-Za-z0-9_])(?![A-Za-z0-9_]*([Dd]ispatcher|[Rr]oad))[A-Za-z_][A-Za-z0-9_]*(\\(\\))?(->|\\.)perform\\(")
set(backend_types "(ISimBackend|XPlaneBackend|SimConnectBackend|VantrelClient|LocalRoad|AgentRoad)")
set(backend_cast "_cast<(const )?${backend_types}[ *&>]|\\((const )?${backend_types}[*&]+\\)")
set(writable_holder "QPointer<${backend_types}>|(^|[^A-Za-z0-9_(,<: ]|[^t] )${backend_types}[*&]+[A-Za-z_][A-Za-z0-9_]*(=.*)?$|setSimBackend\\(ISimBackend|setBackend\\(ISimBackend")
set(target_choice "(->|\\.)target\\(\\)|agent(Lat|Lon|Alt|Heading)\\(|sendAgentCommand\\(|sendToAgent\\(")

library_sources(sources)
set(outside "")
set(restricted "")
foreach(source IN LISTS sources)
    if(source MATCHES "^sim/")
        continue()
    endif()
    list(APPEND outside ${source})
    set(listed FALSE)
    foreach(pattern IN LISTS allowed_includes)
        if(source MATCHES "${pattern}")
            set(listed TRUE)
        endif()
    endforeach()
    if(NOT listed)
        list(APPEND restricted ${source})
    endif()
endforeach()

scan_sources(problems OPTIONS
    --label "writes to a back-end instead of the dispatcher" --code "${backend_only_write}" --code "${backend_write}"
    --code "${stray_perform}"
    --label "casts to a back-end type" --code "${backend_cast}"
    --label "chooses agent or local by the dispatcher's target" --code "${target_choice}"
    FILES ${outside})
scan_sources(holders OPTIONS
    --label "includes the simulator link or the agent server outside the short list" --directive "${restricted_include}"
    --label "holds a back-end it could write to" --code "${writable_holder}"
    FILES ${restricted})

fail_on_problems("A road to the aircraft outside the dispatcher" "${problems}${holders}")
