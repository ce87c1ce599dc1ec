cmake_minimum_required(VERSION 3.21)
# Background work of the program runs on its own pool (core/workerpool.h), never on Qt's global
# one: Qt's raster engine splits large fills over that pool and waits for the parts on the GUI
# thread, so a load or release queued there freezes the window for as long as it runs. Anywhere
# in the libraries, Qt's pool reached by name, a QtConcurrent call without workerPool() as its
# pool (run, the map and filter families, task) and a continuation launched on Qt's pool fail here.
#
# The code is read as the compiler reads it (tests/checks/sourcescan.cpp): comments and strings
# are no code, a call over several lines is one, and the functions count also without their
# namespace after "using namespace QtConcurrent" or through an alias of it.

include(${CMAKE_CURRENT_LIST_DIR}/library_sources.cmake)

set(calls "(run|map|mapped|mappedReduced|filter|filtered|filteredReduced|blockingMap|blockingMapped|blockingMappedReduced|blockingFilter|blockingFiltered|blockingFilteredReduced|task)")
# The call's opening, template arguments allowed, and anything but the program's pool first.
set(without_pool "${calls}(<[^(]*>)?\\((?!workerPool\\(\\),)")
set(qualified "(^|[^\\w])QtConcurrent::${without_pool}")
# After the using-directive: a free call (not a member's, not another namespace's).
set(directive "(^|[^\\w])using namespace (::)?QtConcurrent$")
set(unqualified "(^|[^\\w.:>])${without_pool}")
# Through an alias ("namespace qc = QtConcurrent"): any namespace's call of those names.
set(alias "(^|[^\\w])namespace \\w+=(::)?QtConcurrent$")
set(aliased "(^|[^\\w:])\\w+::${without_pool}")
# Keeping its threads (an expiry) is no work on it.
set(global_pool "(^|[^\\w])QThreadPool::globalInstance(?!\\(\\)->setExpiryTimeout\\()([^\\w]|$)")
set(async_continuation "(^|[^\\w])Launch::Async([^\\w]|$)")

library_sources(sources)
scan_sources(problems OPTIONS --label "runs on Qt's global thread pool instead of workerPool()"
             --code "${qualified}" --code "${global_pool}" --code "${async_continuation}"
             --code-where "${directive}" "${unqualified}" --code-where "${alias}" "${aliased}"
             FILES ${sources})

fail_on_problems("Work on Qt's global thread pool" "${problems}")
