# orchard_library(NAME SOURCES a.cpp ... DEPS target ... [PCH header ...])
# One static library per folder; includes are rooted at the repository ("platform/core/engine.hpp").
function(orchard_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS;PCH" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  if(ARG_PCH)
    target_precompile_headers(${name} PRIVATE ${ARG_PCH})
  endif()
endfunction()

# orchard_test(NAME SOURCES a_test.cpp ... DEPS target ... [ENV VAR=value] [TIMEOUT seconds])
# A GoogleTest executable registered with CTest, one CTest entry per test case. ENV is one
# variable set for each case (the discovery script cannot pass a list through). TIMEOUT (120 s
# unless given) is per case.
function(orchard_test name)
  cmake_parse_arguments(ARG "" "ENV;TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    ORCHARD_TEST_ASSET_DIR="${CMAKE_SOURCE_DIR}/tests/fixtures"
    ORCHARD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  if(ARG_ENV)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT} ENVIRONMENT "${ARG_ENV}")
  else()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
endfunction()

# orchard_bench(NAME SOURCES a_bench.cpp ... DEPS target ...)
function(orchard_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY ORCHARD_BENCHES ${name})
endfunction()

# Tests that draw with Mesa: its drivers keep allocations until exit (and are unloaded first, so
# nothing names them), which LeakSanitizer would report as ours. Set per test because the
# sanitizer preset's own ASAN_OPTIONS would override a default compiled into the test.
set(ORCHARD_GL_TEST_ENV "ASAN_OPTIONS=detect_leaks=0:abort_on_error=1")

# PostgreSQL's server programs (initdb, pg_ctl) for the tests that start a throwaway cluster;
# Debian keeps them under /usr/lib/postgresql/<version>/bin, outside PATH. Empty when missing, and
# those tests then fail saying so.
file(GLOB _orchard_pg_bindirs LIST_DIRECTORIES true /usr/lib/postgresql/*/bin)
list(SORT _orchard_pg_bindirs COMPARE NATURAL ORDER DESCENDING)
find_program(ORCHARD_PG_INITDB initdb HINTS ${_orchard_pg_bindirs})
set(ORCHARD_PG_BINDIR "")
if(ORCHARD_PG_INITDB)
  get_filename_component(ORCHARD_PG_BINDIR "${ORCHARD_PG_INITDB}" DIRECTORY)
endif()

# orchard_fuzz_target(NAME SOURCES a_fuzz.cpp ... DEPS target ... SEEDS dir ...)
# One reader of outside bytes behind LLVMFuzzerTestOneInput. In the fuzz preset it becomes the
# libFuzzer program build/fuzz/tests/fuzz/fuzz_NAME, with NAME.seeds beside it listing where its
# starting corpus lives (SEEDS, then tests/fuzz/regressions/NAME) for bench/fuzz/run. In the test
# builds the same source is linked to a replay driver and CTest feeds it every seed and every kept
# regression input, so a mended finding stays mended without clang.
function(orchard_fuzz_target name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;SEEDS" ${ARGN})
  set(dirs "")
  foreach(seed IN LISTS ARG_SEEDS)
    list(APPEND dirs "${CMAKE_SOURCE_DIR}/${seed}")
  endforeach()
  list(APPEND dirs "${CMAKE_SOURCE_DIR}/tests/fuzz/regressions/${name}")
  if(ORCHARD_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCES})
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
    target_include_directories(fuzz_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    string(REPLACE ";" "\n" lines "${dirs}")
    file(WRITE "${CMAKE_CURRENT_BINARY_DIR}/${name}.seeds" "${lines}\n")
    set_property(GLOBAL APPEND PROPERTY ORCHARD_FUZZERS fuzz_${name})
  elseif(ORCHARD_TESTS)
    add_executable(fuzz_replay_${name} ${ARG_SOURCES} ${CMAKE_SOURCE_DIR}/tests/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_replay_${name} PRIVATE ${ARG_DEPS})
    target_include_directories(fuzz_replay_${name} PRIVATE ${CMAKE_SOURCE_DIR})
    add_test(NAME fuzz_replay.${name} COMMAND fuzz_replay_${name} ${dirs})
    set_tests_properties(fuzz_replay.${name} PROPERTIES TIMEOUT 300)
  endif()
endfunction()
