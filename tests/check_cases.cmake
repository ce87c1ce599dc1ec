cmake_minimum_required(VERSION 3.21)
# The source checks run on small planted trees: each row writes one file into a fresh tree and
# says whether the named check must pass it or fail it, and with which problem. A check that
# stops seeing what it was written for fails here instead of waving the real tree through.

file(REMOVE_RECURSE ${WORKDIR})
set(failures "")
set(row 0)

# `check`: the check's script name (run with the source reader SCANNER); `outcome`: "pass", or the text its failure must show;
# `path` and `content`: the planted file (the folder also gets a CMakeLists.txt, which makes it a
# library folder, unless the planted file is that CMakeLists.txt; app/ and map/ are library
# folders beside it).
function(expect check outcome path content)
    math(EXPR number "${row} + 1")
    set(row ${number} PARENT_SCOPE)
    set(tree ${WORKDIR}/${number})
    get_filename_component(folder ${path} DIRECTORY)
    file(WRITE ${tree}/${folder}/CMakeLists.txt "")
    # Two more library folders, for the layering rows to name.
    file(WRITE ${tree}/app/CMakeLists.txt "")
    file(WRITE ${tree}/map/CMakeLists.txt "")
    file(WRITE ${tree}/${path} "${content}\n")
    execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -DSCANNER=${SCANNER} -P ${CHECKS_DIR}/${check}.cmake
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    string(REPLACE "\n" " " shown "${content}")
    if(outcome STREQUAL "pass")
        if(NOT rc EQUAL 0)
            list(APPEND failures "${check} should pass ${path}: ${shown}\n${err}")
        endif()
    elseif(rc EQUAL 0)
        list(APPEND failures "${check} should fail ${path}: ${shown}")
    else()
        string(FIND "${err}" "${outcome}" found)
        if(found EQUAL -1)
            list(APPEND failures "${check} failed ${path} without \"${outcome}\": ${err}")
        endif()
    endif()
    set(failures ${failures} PARENT_SCOPE)
endfunction()

set(sql "SQL on a navigation table")
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("SELECT COUNT(*) FROM runways"));]])
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("select count(*) from runways"));]])
expect(navsql_check "${sql}" services/a.cpp [[q.prepare("Insert Into waypoints (ident) VALUES (?)");]])
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("delete from %1").arg("airports"));]])
expect(navsql_check pass services/a.cpp [[// Reads from waypoints and navaids by ident.]])
expect(navsql_check pass services/a.cpp [[ * then joins airways into one route]])
# The table's name in any case, quoted, schema-qualified, after ON or among others, in a raw string
# over two lines, in a statement that starts with '*', and in PRAGMA's functions.
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("SELECT count(*) FROM Runways"));]])
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("SELECT * FROM \"runways\""));]])
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("SELECT * FROM [runways]"));]])
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("DROP TABLE IF EXISTS main.runways"));]])
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("CREATE INDEX runway_ident ON runways(ident)"));]])
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("SELECT r.ident FROM sqlite_master m, runways r"));]])
expect(navsql_check "${sql}" services/a.cpp "q.exec(QStringLiteral(R\"(SELECT ident FROM\n    runways)\"));")
expect(navsql_check "${sql}" services/a.cpp [[    *sql = "DELETE FROM runways";]])
expect(navsql_check "${sql}" services/a.cpp [[q.exec(QStringLiteral("PRAGMA table_info(runways)"));]])
expect(navsql_check pass services/a.cpp [[const QString label = tr("Runways") + QStringLiteral(" from the file");]])
expect(navsql_check pass services/a.cpp [[q.exec(QStringLiteral("SELECT * FROM runway_notes"));]])

set(clock "reads the system clock")
expect(clock_check "${clock}" services/a.cpp [[const QDateTime now = QDateTime::currentDateTimeUtc();]])
expect(clock_check "${clock}" services/a.cpp [[const auto now = std::chrono::system_clock::now();]])
expect(clock_check "${clock}" services/a.cpp [[const std::time_t now = std::time(nullptr);]])
expect(clock_check pass services/a.cpp [[const auto start = std::chrono::steady_clock::now();]])
expect(clock_check pass services/a.cpp [[std::time_t seconds = 0; // not std::time(nullptr)]])
expect(clock_check pass platform/clock.cpp [[return std::chrono::system_clock::now();]])
# A statement that starts with '*', code after a string holding "//", the C library's time() and
# the system clock after a using-directive, spaces around '::' and a call over two lines.
expect(clock_check "${clock}" services/a.cpp [[    *t = QDateTime::currentDateTimeUtc();]])
expect(clock_check "${clock}" services/a.cpp [[const char* url = "http://x"; const auto now = QDateTime::currentDateTimeUtc();]])
expect(clock_check "${clock}" services/a.cpp [[const std::time_t now = time(nullptr);]])
expect(clock_check "${clock}" services/a.cpp "using namespace std::chrono;\nconst auto now = system_clock::now();")
expect(clock_check "${clock}" services/a.cpp [[const QDateTime now = QDateTime :: currentDateTimeUtc();]])
expect(clock_check "${clock}" services/a.cpp "const QDateTime now = QDateTime::\n    currentDateTimeUtc();")
expect(clock_check pass services/a.cpp [[const QTime time(12, 0);]])
expect(clock_check pass services/a.cpp [[const int seconds = m_player->time(0);]])
expect(clock_check pass services/a.cpp [[qInfo() << "uses QDateTime::currentDateTimeUtc() no more";]])
expect(clock_check pass services/a.cpp "/* const auto now = QDateTime::currentDateTimeUtc();\n   time(nullptr) */")

set(log "writes to standard error")
expect(logging_check "${log}" services/a.cpp [[std::fprintf(stderr, "lost\n");]])
expect(logging_check "${log}" services/a.cpp [[fputs("lost", stderr);]])
expect(logging_check "${log}" services/a.cpp [[std::cerr << "lost" << std::endl;]])
expect(logging_check pass services/a.cpp [[qWarning() << "reported"; // never std::cerr]])
expect(logging_check pass core/applogger.cpp [[std::fwrite(line, 1, size, stderr);]])
# perror, the wide streams, a statement that starts with '*', code after a string holding "//" and
# the streams after a using-directive.
expect(logging_check "${log}" services/a.cpp [[perror("open");]])
expect(logging_check "${log}" services/a.cpp [[std::wcerr << L"lost" << std::endl;]])
expect(logging_check "${log}" services/a.cpp [[    *out = stderr;]])
expect(logging_check "${log}" services/a.cpp [[const char* sep = "//"; std::cerr << sep;]])
expect(logging_check "${log}" services/a.cpp "using namespace std;\ncerr << \"lost\";")
expect(logging_check pass services/a.cpp [[qWarning() << "not written to stderr";]])

set(road "A road to the aircraft outside the dispatcher")
expect(simroad_check "${road}" pages/a.cpp [[m_backend->perform(SimOperation::fuelFreeze(on));]])
expect(simroad_check "${road}" services/a.cpp [[m_backend->setPosition(lat, lon, alt, 0, 0, hdg, false, 0);]])
expect(simroad_check "${road}" online/a.cpp [[m_service->backend()->setWeatherObservation(text);]])
expect(simroad_check "${road}" pages/a.h [[QPointer<ISimBackend> m_backend;]])
expect(simroad_check "${road}" services/a.cpp [[auto* xplane = qobject_cast<XPlaneBackend*>(backend);]])
expect(simroad_check "${road}" pages/a.cpp [[if (m_dispatcher->target().isEmpty())]])
expect(simroad_check "${road}" app/a.cpp [[m_dispatcher->sendAgentCommand(QStringLiteral("direct"), {});]])
expect(simroad_check pass pages/a.cpp [[m_dispatcher->perform(SimOperation::fuelFreeze(on)); // not m_backend->perform]])
expect(simroad_check pass recording/a.h [[QPointer<const ISimBackend> m_backend;]])
expect(simroad_check pass sim/a.cpp [[m_backend->perform(op);]])

set(link "links through a variable")
expect(layering_check "${link}" services/CMakeLists.txt [[target_link_libraries(services PUBLIC core ${EXTRA_LIBS})]])
expect(layering_check pass services/CMakeLists.txt [[target_link_libraries(services PUBLIC core $<BUILD_INTERFACE:Qt6::Core>)]])
# Commands in any case, quoted and bracketed arguments, generator expressions, the directory's
# link_libraries and the link properties; a spliced #include.
set(wrong "may not link map")
expect(layering_check "${wrong}" services/CMakeLists.txt [[TARGET_LINK_LIBRARIES(services PUBLIC core map)]])
expect(layering_check "${wrong}" services/CMakeLists.txt [[target_link_libraries(services PUBLIC core "map")]])
expect(layering_check "${wrong}" services/CMakeLists.txt [=[target_link_libraries(services PUBLIC core [[map]])]=])
expect(layering_check "${wrong}" services/CMakeLists.txt [[target_link_libraries(services PUBLIC $<BUILD_INTERFACE:map>)]])
expect(layering_check "${wrong}" services/CMakeLists.txt [[link_libraries(map)]])
expect(layering_check "${wrong}" services/CMakeLists.txt [[set_property(TARGET services APPEND PROPERTY LINK_LIBRARIES map)]])
expect(layering_check "may not include app/" services/a.cpp "#include \\\n    \"app/mainwindow.h\"")
expect(layering_check pass services/CMakeLists.txt "#[[\ntarget_link_libraries(services PUBLIC map)\n]]")
expect(layering_check pass services/a.cpp [[/* #include "app/mainwindow.h" */]])

if(failures)
    list(JOIN failures "\n" text)
    message(FATAL_ERROR "Checks that miss what they were written for:\n${text}")
endif()
