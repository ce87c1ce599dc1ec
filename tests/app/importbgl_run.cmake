# Runs "tolmar --import-bgl DB DIR" on a generated MSFS scenery tree, on an empty folder over an
# existing database, and on a database path that cannot be opened, in a fresh working folder.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})

execute_process(COMMAND ${GENERATOR} ${WORKDIR}/tree RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
    message(FATAL_ERROR "fixture generator ended with ${rc}")
endif()

function(run_import db folder expected_rc out_var)
    execute_process(COMMAND ${TOLMAR} --import-bgl ${db} ${folder} WORKING_DIRECTORY ${WORKDIR}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out TIMEOUT 100)
    if(NOT rc EQUAL ${expected_rc})
        message(FATAL_ERROR "tolmar --import-bgl ${db} ${folder} ended with ${rc}, expected ${expected_rc}:\n${out}")
    endif()
    set(${out_var} "${out}" PARENT_SCOPE)
endfunction()

function(expect_line out line)
    string(FIND "${out}" "${line}\n" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "missing line \"${line}\" in:\n${out}")
    endif()
endfunction()

function(expect_no_text out text)
    string(FIND "${out}" "${text}" at)
    if(NOT at EQUAL -1)
        message(FATAL_ERROR "unexpected \"${text}\" in:\n${out}")
    endif()
endfunction()

# "SQLite format 3" in hexadecimal.
set(sqlite_header 53514c69746520666f726d61742033)

# 1. The scenery tree into a new database.
set(db ${WORKDIR}/nav.db)
run_import(${db} ${WORKDIR}/tree/LocalCache 0 out)
expect_line("${out}" "Importing BGL from: ${WORKDIR}/tree/LocalCache to ${db}")
expect_line("${out}" "Stage msfs_scenery success= true")
expect_line("${out}" "  Both-coords: 5")
expect_line("${out}" "  Total: 5")
if(NOT EXISTS ${db})
    message(FATAL_ERROR "no database at ${db}")
endif()
file(READ ${db} header LIMIT 15 HEX)
if(NOT header STREQUAL "${sqlite_header}")
    message(FATAL_ERROR "${db} is no SQLite database")
endif()
if(EXISTS ${WORKDIR}/logs)
    message(FATAL_ERROR "the import mode created a log folder")
endif()

# 2. An empty folder over that database: failure, exit code 1, the database untouched.
file(SHA256 ${db} before)
file(MAKE_DIRECTORY ${WORKDIR}/empty)
run_import(${db} ${WORKDIR}/empty 1 out)
expect_line("${out}" "Stage msfs_scenery success= false")
expect_no_text("${out}" "Total:")
file(SHA256 ${db} after)
if(NOT before STREQUAL after)
    message(FATAL_ERROR "a failed import changed ${db}")
endif()

# 3. A successful import replaces an existing file.
file(WRITE ${WORKDIR}/old.db "not a database yet")
run_import(${WORKDIR}/old.db ${WORKDIR}/tree/LocalCache 0 out)
file(READ ${WORKDIR}/old.db header LIMIT 15 HEX)
if(NOT header STREQUAL "${sqlite_header}")
    message(FATAL_ERROR "old.db was not replaced")
endif()

# 4. A database path whose parent is a regular file.
file(WRITE ${WORKDIR}/plain "a regular file")
run_import(${WORKDIR}/plain/nav.db ${WORKDIR}/tree/LocalCache 1 out)
expect_line("${out}" "Stage msfs_scenery success= false")

file(GLOB leftovers ${WORKDIR}/*.importing)
if(leftovers)
    message(FATAL_ERROR "temporary databases left behind: ${leftovers}")
endif()
