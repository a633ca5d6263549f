# For every ordered pair of engine folders (F, G): a source compiled as F's
# sources are (F's include path) includes a header of G. It must preprocess when
# G is F itself or one of F's declared dependencies, and must fail with a
# missing-header error otherwise. Run by CTest (engine_layering):
#   cmake -DLAYERING=<build>/engine_layering.cmake -DCXX=<compiler> -DWORK=<dir> -P check_layering.cmake
cmake_minimum_required(VERSION 3.25)
include(${LAYERING})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
set(failures "")
set(checked 0)
foreach(from IN LISTS ENGINE_FOLDERS)
  # As the build passes them: the staging roots as -I, third-party paths as
  # system paths, the compiler's own ones left to the compiler.
  set(flags "")
  set(dirs ${ENGINE_INCLUDES_${from}})
  list(REMOVE_DUPLICATES dirs)
  foreach(dir IN LISTS dirs)
    if(dir IN_LIST CXX_IMPLICIT_INCLUDES)
      continue()
    elseif(dir MATCHES "^${ENGINE_STAGE}/")
      list(APPEND flags -I${dir})
    else()
      list(APPEND flags -isystem ${dir})
    endif()
  endforeach()
  foreach(to IN LISTS ENGINE_FOLDERS)
    file(GLOB headers RELATIVE ${ENGINE_SOURCE_DIR}/${to} ${ENGINE_SOURCE_DIR}/${to}/*.h)
    list(SORT headers)
    list(GET headers 0 header)
    set(probe ${WORK}/${from}_includes_${to}.cpp)
    file(WRITE ${probe} "#include \"engine/${to}/${header}\"\n")
    execute_process(COMMAND ${CXX} ${cxx_flags} -std=c++20 -E -o /dev/null ${flags} ${probe}
                    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(to STREQUAL from OR to IN_LIST ENGINE_REACH_${from})
      if(NOT rc EQUAL 0)
        string(APPEND failures "engine/${from} cannot include its dependency engine/${to}/${header}:\n${err}\n")
      endif()
    elseif(rc EQUAL 0)
      string(APPEND failures "engine/${from} can include engine/${to}/${header}, which it does not depend on\n")
    elseif(NOT err MATCHES "No such file|file not found")
      string(APPEND failures "engine/${from} including engine/${to}/${header} failed for another reason:\n${err}\n")
    endif()
    math(EXPR checked "${checked} + 1")
  endforeach()
endforeach()

if(failures)
  message(FATAL_ERROR "${failures}")
endif()
message(STATUS "engine layering: ${checked} folder pairs as declared")
