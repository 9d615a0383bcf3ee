# Read by ctest (tests/CMakeLists.txt, ZORVAN_TEST_PROCESSES=suite): one test per suite of the test binary,
# whose tests run one after another in one process, as a developer's run of the binary runs them. A test
# declared with TEST_ON_SCREEN keeps a process of its own, which runs on a private X server: the others of its
# suite run without a display, as they do alone. (TEST_ON_SCREEN_UNDER names the window manager first.)
# Set before this is included: ZORVAN_SUITES_BINARY, ZORVAN_SUITES_SOURCES (the tests' folder),
# ZORVAN_SUITES_TMP (the tests' ZORVAN_TEST_TMP).
if(NOT EXISTS "${ZORVAN_SUITES_BINARY}")
    add_test(zorvan3_tests_NOT_BUILT "${ZORVAN_SUITES_BINARY}")
    return()
endif()
execute_process(COMMAND "${ZORVAN_SUITES_BINARY}" --gtest_list_tests
    OUTPUT_VARIABLE listing ERROR_VARIABLE errors RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    # A test that fails, showing why the listing did.
    add_test(zorvan3_tests_LIST "${ZORVAN_SUITES_BINARY}" --gtest_list_tests)
    return()
endif()

set(onScreen "")
file(GLOB_RECURSE sources "${ZORVAN_SUITES_SOURCES}/*.cpp")
# A declaration may be wrapped after the suite's name (clang-format breaks a long test name onto its own line).
set(space "[ \t\r\n]*")
foreach(source IN LISTS sources)
    file(READ "${source}" text)
    string(REGEX MATCHALL
        "(^|\n)TEST_ON_SCREEN(_UNDER\\(${space}[a-z]+${space},|\\()${space}[A-Za-z0-9_]+${space},${space}[A-Za-z0-9_]+${space}\\)"
        declarations "${text}")
    foreach(declaration IN LISTS declarations)
        string(REGEX REPLACE "[ \t\r\n]" "" declaration "${declaration}")
        if(declaration MATCHES "^TEST_ON_SCREEN(_UNDER\\([a-z]+,|\\()([A-Za-z0-9_]+),([A-Za-z0-9_]+)\\)")
            list(APPEND onScreen "${CMAKE_MATCH_2}.${CMAKE_MATCH_3}")
        endif()
    endforeach()
endforeach()

# Parameters' descriptions ("  # GetParam() = ...") may hold any character: they go first.
string(REGEX REPLACE "  #[^\n]*" "" listing "${listing}")
string(REGEX REPLACE "[][;\\\\]" "" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
set(suite "")
foreach(line IN LISTS lines)
    if(line MATCHES "^([A-Za-z0-9_/]+)\\.$")
        set(suite "${CMAKE_MATCH_1}")
        list(APPEND suites "${suite}")
        set("count_${suite}" 0)
        set("alone_${suite}" "")
    elseif(suite AND line MATCHES "^  ([A-Za-z0-9_/]+)$")
        set(name "${suite}.${CMAKE_MATCH_1}")
        list(FIND onScreen "${name}" onScreenAt)
        if(onScreenAt GREATER -1)
            list(APPEND "alone_${suite}" "${name}")
            add_test("${name}" "${ZORVAN_SUITES_BINARY}" "--gtest_filter=${name}")
            # A window's test takes seconds to a minute in a sanitized build: it starts among the first.
            set_tests_properties("${name}" PROPERTIES ENVIRONMENT "ZORVAN_TEST_TMP=${ZORVAN_SUITES_TMP}" COST 100)
        else()
            math(EXPR "count_${suite}" "${count_${suite}} + 1")
        endif()
    endif()
endforeach()

foreach(suite IN LISTS suites)
    if(count_${suite} EQUAL 0)
        continue()
    endif()
    set(filter "${suite}.*")
    if(alone_${suite})
        list(JOIN "alone_${suite}" ":" alone)
        string(APPEND filter "-${alone}")
    endif()
    add_test("${suite}" "${ZORVAN_SUITES_BINARY}" "--gtest_filter=${filter}")
    # The larger suites start first, beside the host checks.
    set_tests_properties("${suite}" PROPERTIES
        ENVIRONMENT "ZORVAN_TEST_TMP=${ZORVAN_SUITES_TMP}"
        TIMEOUT 1800
        COST "${count_${suite}}")
endforeach()
