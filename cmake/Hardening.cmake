# Hardening of the Linux programs, the same as Debian gives its own packages:
# fortified C library calls, the stack protector, relocations made read-only
# and bound at start, and position-independent executables. The sanitizer and
# fuzz builds go without: their instrumentation checks memory itself and does
# not mix with fortified calls.
option(TESSAL_HARDEN "Build the Linux programs with hardening flags" ON)

if(TESSAL_HARDEN AND CMAKE_SYSTEM_NAME STREQUAL "Linux" AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang"
   AND NOT TESSAL_SANITIZE AND NOT TESSAL_FUZZ)
  include(CheckPIESupported)
  check_pie_supported(LANGUAGES CXX)
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Fortification needs the optimiser: without it the C library only warns.
  add_compile_options(-fstack-protector-strong
    "$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
  add_link_options(-Wl,-z,relro,-z,now)
endif()
