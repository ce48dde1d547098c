# The project's libraries and its two programs, built small and without the C++ library.
#
# Each library comes in two builds from the same sources and settings: NAME, which the unit
# tests link, with the compiler's usual code, and NAME_program, which the two programs link. The
# unit tests need the first: they leave the program's end through an exception, which must pass
# through the library's frames and run their destructors, and then look at the state the end
# left in memory (the screen, the channels, the terminal's host). The shipped build is tested by
# every test that runs the real binary: the end-to-end tests in tmux, the terminal part of the
# reliability tests, the install tests and tools/check-install. A single build would cost more
# than the second compile (about 15 s of compiler time): a child process per end cannot hand its
# memory back to the test's checks, a return path would put code for the tests into the
# programs, longjmp would skip destructors. docs/builds.md gives the measures and the reasons.
#
# The programs load no C++ library. Their code and their build of the libraries are compiled
# without exceptions, and so without unwind tables (16 KB of read-only pages that nothing would
# read), and without guards on function-local statics (the programs run in one thread); they
# bring the few run-time functions that the standard templates call
# (system/runtime/runtime.cpp); and libraries that nothing calls are left out at the link. Each
# start is spared the loading of libstdc++, libm and libgcc_s and their private pages: what is
# left to load are the shared C library and libtinfo. Debug builds load it still: without
# optimisation they call the library's copies of std::allocator<char>'s empty constructor and
# destructor instead of inlining them.
#
# Release builds of both builds are optimised for size, so that fewer pages of the programs are
# touched and kept, with unused functions and data dropped at the link; the code of each page
# view and each key stays at -O2 (cmake/lean.cmake).
#
# Sanitizer and fuzzing builds make NAME only, with their own flags, and the programs link it
# and the C++ library: their run-times bring their own allocation.
if(QUORVEL_SANITIZE OR QUORVEL_FUZZ)
    set(QUORVEL_LEAN_PROGRAMS OFF)
else()
    set(QUORVEL_LEAN_PROGRAMS ON)
endif()

set(QUORVEL_SMALL_OPTIONS $<$<CONFIG:Release>:-Os -ffunction-sections -fdata-sections>)
set(QUORVEL_NO_RUNTIME_OPTIONS -fno-exceptions -fno-asynchronous-unwind-tables
                               -fno-threadsafe-statics)

# The build of a project library that the programs link.
function(quorvel_program_library name out)
    if(QUORVEL_LEAN_PROGRAMS AND name MATCHES "^quorvel_")
        set(${out} ${name}_program PARENT_SCOPE)
    else()
        set(${out} ${name} PARENT_SCOPE)
    endif()
endfunction()

# quorvel_library(NAME SOURCES files... [LINK libraries...] [INCLUDE folders...]
#                 [DEFINITIONS definitions...])
# LINK names other project libraries (each build links the same build of them) and outside
# libraries; INCLUDE and DEFINITIONS are private to the library.
function(quorvel_library name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LINK;INCLUDE;DEFINITIONS")
    set(builds ${name})
    if(QUORVEL_LEAN_PROGRAMS)
        list(APPEND builds ${name}_program)
    endif()
    foreach(target IN LISTS builds)
        add_library(${target} STATIC ${ARG_SOURCES})
        target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
        if(ARG_INCLUDE)
            target_include_directories(${target} PRIVATE ${ARG_INCLUDE})
        endif()
        if(ARG_DEFINITIONS)
            target_compile_definitions(${target} PRIVATE ${ARG_DEFINITIONS})
        endif()
        foreach(library IN LISTS ARG_LINK)
            if(target STREQUAL name)
                target_link_libraries(${target} PUBLIC ${library})
            else()
                quorvel_program_library(${library} linked)
                target_link_libraries(${target} PUBLIC ${linked})
            endif()
        endforeach()
        if(QUORVEL_LEAN_PROGRAMS)
            target_compile_options(${target} PRIVATE ${QUORVEL_SMALL_OPTIONS})
        endif()
        if(NOT target STREQUAL name)
            target_compile_options(${target} PRIVATE ${QUORVEL_NO_RUNTIME_OPTIONS})
        endif()
        quorvel_warnings(${target})
    endforeach()
endfunction()

# quorvel_program(NAME SOURCES files... LINK libraries...): one of the two programs, linked
# with the programs' build of the project libraries.
function(quorvel_program name)
    cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LINK")
    add_executable(${name} ${ARG_SOURCES})
    foreach(library IN LISTS ARG_LINK)
        quorvel_program_library(${library} linked)
        target_link_libraries(${name} PRIVATE ${linked})
    endforeach()
    if(QUORVEL_LEAN_PROGRAMS)
        target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/system/runtime/runtime.cpp)
        target_compile_options(${name} PRIVATE ${QUORVEL_SMALL_OPTIONS}
                                               ${QUORVEL_NO_RUNTIME_OPTIONS})
        # Relative relocations packed (DT_RELR): a tenth of the relocation table's bytes to load.
        # The editing loop's code in one place (cmake/code_placement.ld).
        set(placement ${PROJECT_SOURCE_DIR}/cmake/code_placement.ld)
        target_link_options(${name} PRIVATE -Wl,--as-needed -Wl,-z,pack-relative-relocs
                                            $<$<CONFIG:Release>:-Wl,--gc-sections>
                                            -Wl,-T,${placement})
        set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${placement})
    endif()
    # The compilers' and run-time objects' version notes (.comment) serve nothing at run time;
    # Debian strips them from its packages' programs, as this does from the release build's.
    if(CMAKE_OBJCOPY)
        add_custom_command(TARGET ${name} POST_BUILD
            COMMAND "$<$<CONFIG:Release>:${CMAKE_OBJCOPY};--remove-section=.comment;$<TARGET_FILE:${name}>>"
            COMMAND_EXPAND_LISTS VERBATIM)
    endif()
    quorvel_warnings(${name})
endfunction()
