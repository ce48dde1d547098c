# The two programs load no C++ library: the project's code is built without exceptions and
# without guards on its function-local statics (it runs in one thread), the programs bring the
# few run-time functions that the standard templates call (system/runtime/runtime.cpp), and
# libraries that nothing calls are left out at the link. This saves each start the loading of
# libstdc++, libm and libgcc_s and their private pages; what is left to load are the shared C
# library and libtinfo. Sanitizer and fuzzing builds keep the C++ library: their run-times
# bring their own allocation and need the exceptions of the test frameworks.
if(QUORVEL_SANITIZE OR QUORVEL_FUZZ)
    return()
endif()

foreach(target quorvel_system quorvel_console quorvel_terminfo quorvel_terminal quorvel_editor
               quorvel quorvel-command)
    target_compile_options(${target} PRIVATE -fno-exceptions -fno-threadsafe-statics)
endforeach()
foreach(program quorvel quorvel-command)
    target_sources(${program} PRIVATE ${PROJECT_SOURCE_DIR}/system/runtime/runtime.cpp)
    target_link_options(${program} PRIVATE -Wl,--as-needed)
endforeach()
