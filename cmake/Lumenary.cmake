# Helpers shared by every folder: one library target per source folder, one test
# program per test folder. Sources are picked up by glob so a new class needs no
# edit here; headers are included by their path from the repository root.


# lumenary_library(<target> [DEPS <targets/libs>...])
# Builds every .cpp below the current folder into a static library.
function(lumenary_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources MATCHES "\\.cpp")
    return()  # the folder has no code yet
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_DEPS})
endfunction()

# lumenary_test_program(<target> <sources> <test main> <deps>)
# One GoogleTest program registered with ctest as one entry: a process (and,
# for Qt programs, an application) per test case would cost more than the
# cases themselves under the sanitizers.
function(lumenary_test_program target sources test_main deps)
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${deps} lumenary_test_support
                        ${test_main} GTest::gtest GTest::gmock)
  add_test(NAME ${target} COMMAND ${target} --gtest_brief=1
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${target} PROPERTIES
    ENVIRONMENT "LUMENARY_CORPUS=${PROJECT_SOURCE_DIR}/../shared/corpus;QT_QPA_PLATFORM=offscreen")
endfunction()

# lumenary_tests(<prefix> [QT] [DEPS <targets/libs>...])
# One GoogleTest program per subfolder of the current test folder (named
# <prefix>_<subfolder>_tests), built from its *Test.cpp files, and one
# (<prefix>_tests) from the *Test.cpp files beside this CMakeLists.txt.
# Small programs keep rebuilds short and failures local. QT programs start
# through the shared Qt test main (offscreen, HOME in a temporary folder).
function(lumenary_tests prefix)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  if(ARG_QT)
    set(test_main lumenary_qt_test_support)
  else()
    set(test_main GTest::gtest_main)
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*Test.cpp)
  if(sources)
    lumenary_test_program(${prefix}_tests "${sources}" ${test_main} "${ARG_DEPS}")
  endif()
  file(GLOB children LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(child ${children})
    if(NOT IS_DIRECTORY ${child})
      continue()
    endif()
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${child}/*Test.cpp)
    if(NOT sources)
      continue()
    endif()
    get_filename_component(sub ${child} NAME)
    lumenary_test_program(${prefix}_${sub}_tests "${sources}" ${test_main} "${ARG_DEPS}")
  endforeach()
endfunction()
