# The manual pages as installed: man/*.1 and man/*.5 with @OVRIN_VERSION@ and @OVRIN_DATE@
# filled in, so that a page names the version and the date of the source it was built from.
#
# Included by cmake/packaging.cmake and cmake/packaging_windows.cmake, it defines the target
# man_pages and the list OVRIN_MAN_PAGES of the pages it writes into <build>/man/. That target
# runs this file again with cmake -P at every build, which rewrites a page only when its text
# changes, so that a new commit gives new pages and nothing else is redone in vain:
#   -DSOURCE_DIR=<tree> -DOUTPUT_DIR=<dir> -DOVRIN_VERSION=<x.y> [-DGIT=<git>]
#
# The date is reproducible, the same for the same source: SOURCE_DATE_EPOCH when it is set (as
# Debian's build tools set it), else the date of the last commit of a git checkout of the tree,
# else the date of the newest entry of packaging/changelog. It is written as YYYY-MM-DD, in UTC.

if(CMAKE_SCRIPT_MODE_FILE)
  cmake_policy(VERSION 3.25)  # as the project's: "@OVRIN_DATE@" below is text, not a variable
endif()
set(ovrin_man_page_names ovrin.1 ovrin-db.1 ovrin-source.5)

if(NOT CMAKE_SCRIPT_MODE_FILE)
  find_program(GIT git)
  set(OVRIN_MAN_PAGES)
  foreach(name ${ovrin_man_page_names})
    list(APPEND OVRIN_MAN_PAGES "${CMAKE_BINARY_DIR}/man/${name}")
  endforeach()
  set(git_argument)
  if(GIT)
    set(git_argument "-DGIT=${GIT}")
  endif()
  add_custom_target(man_pages ALL
    COMMAND ${CMAKE_COMMAND} "-DSOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "-DOUTPUT_DIR=${CMAKE_BINARY_DIR}/man" "-DOVRIN_VERSION=${PROJECT_VERSION}"
            ${git_argument} -P "${CMAKE_CURRENT_LIST_FILE}"
    BYPRODUCTS ${OVRIN_MAN_PAGES}
    COMMENT "Manual pages with the version and the date of the source"
    VERBATIM)
  return()
endif()

# The last commit's time, in seconds since 1970, when SOURCE_DIR is itself a git checkout (not a
# folder inside some other repository).
function(ovrin_commit_time out)
  set(${out} "" PARENT_SCOPE)
  if(NOT GIT)
    return()
  endif()
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" rev-parse --show-toplevel
                  RESULT_VARIABLE status OUTPUT_VARIABLE top ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT status EQUAL 0)
    return()
  endif()
  file(REAL_PATH "${top}" top)
  file(REAL_PATH "${SOURCE_DIR}" source)
  if(NOT top STREQUAL source)
    return()
  endif()
  execute_process(COMMAND "${GIT}" -C "${SOURCE_DIR}" log -1 --format=%ct
                  RESULT_VARIABLE status OUTPUT_VARIABLE time ERROR_QUIET
                  OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(status EQUAL 0 AND time MATCHES "^[0-9]+$")
    set(${out} "${time}" PARENT_SCOPE)
  endif()
endfunction()

# The date of the newest changelog entry, from its trailer line
# " -- NAME <MAIL>  Sun, 20 Dec 2026 15:30:00 +0000".
function(ovrin_changelog_date out)
  set(${out} "" PARENT_SCOPE)
  file(STRINGS "${SOURCE_DIR}/packaging/changelog" trailers REGEX "^ -- ")
  if(NOT trailers)
    return()
  endif()
  list(GET trailers 0 trailer)
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  if(trailer MATCHES ">  [A-Z][a-z][a-z], ([0-9]?[0-9]) ([A-Z][a-z][a-z]) ([0-9][0-9][0-9][0-9]) ")
    set(day "${CMAKE_MATCH_1}")
    set(year "${CMAKE_MATCH_3}")
    list(FIND months "${CMAKE_MATCH_2}" month)
    if(month GREATER_EQUAL 0)
      math(EXPR month "${month} + 1")
      string(LENGTH "${day}" day_length)
      if(day_length EQUAL 1)
        set(day "0${day}")
      endif()
      if(month LESS 10)
        set(month "0${month}")
      endif()
      set(${out} "${year}-${month}-${day}" PARENT_SCOPE)
    endif()
  endif()
endfunction()

if(DEFINED ENV{SOURCE_DATE_EPOCH} AND "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  string(TIMESTAMP OVRIN_DATE "%Y-%m-%d" UTC)  # string(TIMESTAMP) reads SOURCE_DATE_EPOCH
else()
  ovrin_commit_time(commit_time)
  if(commit_time)
    set(ENV{SOURCE_DATE_EPOCH} "${commit_time}")
    string(TIMESTAMP OVRIN_DATE "%Y-%m-%d" UTC)
  else()
    ovrin_changelog_date(OVRIN_DATE)
  endif()
endif()
if(NOT OVRIN_DATE)
  message(FATAL_ERROR "No date for the manual pages: set SOURCE_DATE_EPOCH, or build from a git "
                      "checkout, or give packaging/changelog a trailer line with its date")
endif()

file(MAKE_DIRECTORY "${OUTPUT_DIR}")
foreach(name ${ovrin_man_page_names})
  file(READ "${SOURCE_DIR}/man/${name}" text)
  # Only these two: the pages show the source format's @directives as they are.
  string(REPLACE "@OVRIN_VERSION@" "${OVRIN_VERSION}" text "${text}")
  string(REPLACE "@OVRIN_DATE@" "${OVRIN_DATE}" text "${text}")
  set(page "${OUTPUT_DIR}/${name}")
  set(old "")
  if(EXISTS "${page}")
    file(READ "${page}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${page}" "${text}")
  endif()
endforeach()
