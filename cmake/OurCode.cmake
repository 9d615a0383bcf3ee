# How every target of our own code is compiled: the strict warning set, unity batches and precompiled
# JUCE headers. Every target made of our sources calls
# zorvan_our_code(TARGET [BATCH_SIZE N] [PRECOMPILE header...]);
# sources added to such a target later join its batches by themselves. Call it after the target's
# target_link_libraries.

# Our own code gets the strict warning set; JUCE's module sources are compiled without it (see below).
set(ZORVAN_WARNINGS -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual
    -Wformat=2 -Wimplicit-fallthrough)
# Linked last, so that these options come after JUCE's recommended warning set (which turns
# -Wimplicit-fallthrough off).
add_library(zorvan_warnings INTERFACE)
target_compile_options(zorvan_warnings INTERFACE ${ZORVAN_WARNINGS})

option(ZORVAN_UNITY_BUILD "Compile our own sources in batches of a few files each" ON)
# Each batch pays again for what its sources share (the framework's and gtest's templates, our headers,
# the fixtures): a batch of sixteen compiles in clearly less processor time than two of eight.
set(ZORVAN_UNITY_BATCH_SIZE 16 CACHE STRING "How many of our source files one unity batch holds at most")
set(ZORVAN_TEST_UNITY_BATCH_SIZE 16 CACHE STRING "How many test sources one unity batch of the test binary holds at most")
option(ZORVAN_PCH "Precompile the JUCE headers for our own targets" ON)

# Sources that cannot share a translation unit with others, as regular expressions on their path under the
# project folder: each is compiled on its own. Most clashes of file-local names are better mended by
# renaming; list a file here when it must stay alone (say, it replaces the C allocator).
set(ZORVAN_NO_UNITY
    "^tests/AllocationGuard\\.cpp$"
    # The X headers' macros (None, KeyPress, Status) would break every source after it.
    "^tests/gui/foundation/ServerHand\\.cpp$"
    "^tests/gui/editor/ServerFrames\\.cpp$"
    # GLib's macros (MIN, MAX, TRUE, FALSE) would reach every source after it.
    "^Source/patches/PatchNames\\.cpp$")

# The JUCE headers our code includes, precompiled once per target.
set(ZORVAN_JUCE_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_audio_formats/juce_audio_formats.h>
    <juce_dsp/juce_dsp.h>
    <juce_gui_extra/juce_gui_extra.h>)

# JUCE's module sources are whole translation units of their own, which define macros before including
# their module headers: they join no batch and take no precompiled header. Warnings in them are not ours
# to mend, and our warning set (on the targets that hold them) would only bury ours.
file(GLOB ZORVAN_JUCE_MODULE_SOURCES "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.c")
set_source_files_properties(${ZORVAN_JUCE_MODULE_SOURCES} PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON
    SKIP_PRECOMPILE_HEADERS ON
    COMPILE_OPTIONS -w)

function(zorvan_our_code target)
    cmake_parse_arguments(ARG "" "BATCH_SIZE" "PRECOMPILE" ${ARGN})
    if(NOT ARG_BATCH_SIZE)
        set(ARG_BATCH_SIZE ${ZORVAN_UNITY_BATCH_SIZE})
    endif()
    target_link_libraries(${target} PRIVATE zorvan_warnings)
    # Sources listed in ZORVAN_NO_UNITY compile alone; the others in batches. The translation units are
    # counted as they go: a precompiled header costs about as much as four units parsing its headers, so a
    # target of fewer units (counted when this is called) compiles faster without one.
    get_target_property(sources ${target} SOURCES)
    set(alone 0)
    set(batched 0)
    foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(c|cc|cpp|cxx)$")
            continue()
        endif()
        get_filename_component(path "${source}" ABSOLUTE)
        file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
        set(batch ${ZORVAN_UNITY_BUILD})
        foreach(pattern IN LISTS ZORVAN_NO_UNITY)
            if(path MATCHES "${pattern}")
                set(batch OFF)
                set_source_files_properties("${source}" PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
            endif()
        endforeach()
        if(batch)
            math(EXPR batched "${batched} + 1")
        else()
            math(EXPR alone "${alone} + 1")
        endif()
    endforeach()
    math(EXPR units "${alone} + (${batched} + ${ARG_BATCH_SIZE} - 1) / ${ARG_BATCH_SIZE}")
    if(ZORVAN_UNITY_BUILD)
        # In a batch every source is an included file, and GCC takes a type of a source's anonymous namespace
        # used by a class outside it (a gtest fixture and its tests) for one shared through a header.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON
            UNITY_BUILD_MODE BATCH
            UNITY_BUILD_BATCH_SIZE ${ARG_BATCH_SIZE})
    endif()
    if(ZORVAN_PCH AND ARG_PRECOMPILE AND units GREATER_EQUAL 4)
        target_precompile_headers(${target} PRIVATE ${ARG_PRECOMPILE})
        # Without a time stamp in clang's precompiled header, ccache can cache what uses it.
        target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:Clang>:-Xclang -fno-pch-timestamp>)
    endif()
endfunction()
