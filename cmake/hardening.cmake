# The hardening that Debian builds its packages with (dpkg-buildflags with hardening=+all), for
# every target of the build: buffer checks of the C library's functions where the compiler can
# see the sizes (_FORTIFY_SOURCE, which needs optimisation, so optimised builds only), stack
# canaries in functions with arrays or addresses of locals, probes that keep a large stack frame
# from jumping over the guard page, the processor's control-flow markers (endbr64 and the
# shadow stack's note on x86), position-independent executables, and relocations made
# read-only once the dynamic loader has bound every symbol at start (relro, now).
#
# None of it needs a library beyond the C library: the canary's failure (__stack_chk_fail) and
# the checked functions (__read_chk ...) are the C library's own, so the programs still load no
# C++ library. Sanitizer and fuzzing builds keep their own instrumentation and flags.
option(QUORVEL_HARDENING "Build with the hardening flags of Debian's packages" ON)
if(NOT QUORVEL_HARDENING OR QUORVEL_SANITIZE OR QUORVEL_FUZZ)
    return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

set(QUORVEL_OPTIMISED $<OR:$<CONFIG:Release>,$<CONFIG:RelWithDebInfo>,$<CONFIG:MinSizeRel>>)
add_compile_options(-fstack-protector-strong
                    "$<${QUORVEL_OPTIMISED}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
# Where the processor has them, as Debian adds them (-fcf-protection on amd64 and i386 only).
include(CheckCXXCompilerFlag)
foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "QUORVEL_HAS${flag}" known)
    check_cxx_compiler_flag(${flag} ${known})
    if(${known})
        add_compile_options(${flag})
    endif()
endforeach()
add_link_options(-Wl,-z,relro,-z,now)
