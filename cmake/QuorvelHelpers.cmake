# quorvel_library(<target> [DEPS ...] [PRIVATE_DEPS ...])
# The library of the calling folder: every source under src/ (a program's src/main.cpp aside),
# public headers under include/.
function(quorvel_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.c)
  list(FILTER sources EXCLUDE REGEX "/src/main\\.cpp$")
  if(NOT sources)
    # A folder whose sources have not arrived yet still offers its headers.
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR}/include)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
    return()
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target}
    PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
    PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# quorvel_tests(<library> [DEPS ...] [ENV VAR=value ...])
# One test program per tests/*_test.cpp of the calling folder; tests/support/*.cpp is shared by them.
# ENV sets variables for every test of the folder (widget tests run with QT_QPA_PLATFORM=offscreen).
# Tests see QUORVEL_TEST_FIXTURES (tests/fixtures/), QUORVEL_SOURCE_DIR and QUORVEL_BINARY_DIR.
function(quorvel_tests library)
  if(NOT QUORVEL_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "DEPS;ENV" ${ARGN})
  set(dir ${CMAKE_CURRENT_SOURCE_DIR}/tests)
  file(GLOB support CONFIGURE_DEPENDS ${dir}/support/*.cpp)
  set(support_target "")
  if(support)
    set(support_target ${library}_test_support)
    add_library(${support_target} STATIC ${support})
    target_include_directories(${support_target} PUBLIC ${dir})
    target_link_libraries(${support_target} PUBLIC ${library} ${ARG_DEPS} GTest::gmock)
    target_compile_definitions(${support_target} PUBLIC QUORVEL_TEST_FIXTURES="${dir}/fixtures")
  endif()
  file(GLOB tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(src IN LISTS tests)
    get_filename_component(name ${src} NAME_WE)
    set(exe ${library}_${name})
    add_executable(${exe} ${src})
    target_include_directories(${exe} PRIVATE ${dir} ${CMAKE_CURRENT_SOURCE_DIR}/src)
    if(NOT support_target)
      target_compile_definitions(${exe} PRIVATE QUORVEL_TEST_FIXTURES="${dir}/fixtures")
    endif()
    target_compile_definitions(${exe} PRIVATE
      QUORVEL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      QUORVEL_BINARY_DIR="${PROJECT_BINARY_DIR}")
    target_link_libraries(${exe} PRIVATE ${library} ${support_target} ${ARG_DEPS}
      GTest::gmock GTest::gtest_main Threads::Threads)
    # Qt keeps its dialogs' state (a file dialog's places and history) under the configuration folder: tests keep
    # theirs in the build tree, so they neither read nor change the user's.
    set(environment "XDG_CONFIG_HOME=${PROJECT_BINARY_DIR}/test-config" ${ARG_ENV})
    set(properties TIMEOUT 300 ENVIRONMENT "${environment}")
    # The app's end-to-end runs drive real key presses under Xvfb; they run alone so load cannot skew key timing.
    if(exe MATCHES "^quorvel_app_.*end_to_end_test$")
      list(APPEND properties RUN_SERIAL TRUE)
    endif()
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 PROPERTIES ${properties})
  endforeach()
endfunction()

# quorvel_bench(<name> <source> [DEPS ...]): a Google Benchmark program under bench/.
function(quorvel_bench name source)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  add_executable(${name} ${source})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark Threads::Threads)
  set_property(GLOBAL APPEND PROPERTY QUORVEL_BENCHES ${name})
endfunction()
