# Project-wide compiler settings: warnings, sanitizers, and the helper every target uses.

set(WENDLOW_WARNINGS -Wall -Wextra $<$<CXX_COMPILER_ID:GNU>:-Wshadow=local> -Wnon-virtual-dtor -Wcast-qual)
if(WENDLOW_WERROR)
  list(APPEND WENDLOW_WARNINGS -Werror)
endif()

if(WENDLOW_SANITIZE)
  # Every finding stops the test that caused it: a sanitizer report is a bug.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(WENDLOW_TSAN)
  if(WENDLOW_SANITIZE)
    message(FATAL_ERROR "ThreadSanitizer and AddressSanitizer can't share a build")
  endif()
  # Qt itself is not instrumented: the lazy loader's hand-overs use the standard
  # library's locks, which the checker sees (tests/tsan.supp covers Qt's inside).
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Applies the project's warnings to one of our own targets (never to generated code of others).
function(wendlow_target_defaults target)
  target_compile_options(${target} PRIVATE ${WENDLOW_WARNINGS})
  target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)
endfunction()

# A program built outside the program folder (tests, helper tools, benchmarks) in
# build/<folder>/, finding our libraries in the program folder beside it.
function(wendlow_outside_program_folder target folder)
  set_target_properties(${target} PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/${folder}"
    INSTALL_RPATH "$ORIGIN/../bin")
endfunction()

if(WENDLOW_FUZZ)
  # Coverage instrumentation for everything the fuzz targets link; libFuzzer's main
  # is added only to the targets themselves.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
