# Each test's time limit. Sanitizer builds (Debug, shadow memory) run several
# times slower, and a loaded machine slower still: they get the asan preset's
# limit, so a slow test is not reported as a failure there.
if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
  set(VDX_TEST_TIMEOUT 600)
else()
  set(VDX_TEST_TIMEOUT 120)
endif()

# vdx_add_test_suite(<name> SOURCES ... LIBS ... [LABELS ...] [WORKDIR dir] [ENVIRONMENT VAR=value ...])
# One GoogleTest binary per call; every test case becomes a CTest test.
function(vdx_add_test_suite name)
  cmake_parse_arguments(ARG "" "WORKDIR" "SOURCES;LIBS;LABELS;ENVIRONMENT" ${ARGN})
  # Each binary works in a fresh temporary directory of its own (removed at exit).
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/own_work_dir.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET vdx_test_support)
    target_link_libraries(${name} PRIVATE vdx_test_support)
  endif()
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    VDX_SOURCE_DIR="${PROJECT_SOURCE_DIR}" VDX_BINARY_DIR="${PROJECT_BINARY_DIR}")
  if(NOT ARG_WORKDIR)
    set(ARG_WORKDIR ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  set(labels ${ARG_LABELS})
  if(NOT labels)
    set(labels unit)
  endif()
  set(env_property "")
  if(ARG_ENVIRONMENT)
    set(env_property ENVIRONMENT "${ARG_ENVIRONMENT}")
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${ARG_WORKDIR}
    PROPERTIES LABELS "${labels}" TIMEOUT ${VDX_TEST_TIMEOUT} ${env_property}
    DISCOVERY_TIMEOUT 60)
endfunction()

# The JVM catches its own SIGSEGV (safepoints, null checks) and keeps memory
# that a leak check at exit would report from inside the JVM: suites that run
# a JVM let it handle its signals and skip the leak check. Harmless without
# sanitizers.
set(VDX_JVM_TEST_ENVIRONMENT
    "ASAN_OPTIONS=handle_segv=0:allow_user_segv_handler=1:detect_leaks=0")

# vdx_program_path(<target> <out-var>): the path under which a test starts one
# of the built programs. Natively the program itself; in a cross build a small
# script, <build>/emulated/<target>, that runs it through the emulator as ctest
# does (this machine hands no foreign binary to qemu by itself).
function(vdx_program_path target out)
  if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
    set(words "")
    foreach(w IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
      string(APPEND words "'${w}' ")
    endforeach()
    set(script ${CMAKE_BINARY_DIR}/emulated/${target})
    get_property(done GLOBAL PROPERTY VDX_EMULATED_${target})
    if(done)
      set(${out} ${script} PARENT_SCOPE)
      return()
    endif()
    set_property(GLOBAL PROPERTY VDX_EMULATED_${target} TRUE)
    file(GENERATE OUTPUT ${script}
         CONTENT "#!/bin/sh\nexec ${words}'$<TARGET_FILE:${target}>' \"$@\"\n"
         FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                          WORLD_READ WORLD_EXECUTE)
    set(${out} ${script} PARENT_SCOPE)
  else()
    set(${out} "$<TARGET_FILE:${target}>" PARENT_SCOPE)
  endif()
endfunction()
