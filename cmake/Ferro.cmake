# Common settings for every target of the project.
#
# Game text is Shift-JIS: sources are UTF-8 and narrow literals are compiled to CP932, so a literal in the
# code is the same bytes the data holds. u8"..." literals stay UTF-8 (as plain char, -fno-char8_t) for text
# that goes to the operating system. A few standard headers hold literals without a CP932 form and cannot be
# included by game code: <chrono> (use <thread> or platform/clock.h), <format>.

set(FERRO_CHARSET_FLAGS -finput-charset=UTF-8 -fexec-charset=CP932 -fno-char8_t)
# clang has no execution charset but UTF-8; its builds (the libFuzzer targets) keep narrow literals in UTF-8,
# which changes no bound or parse path of the readers they exercise, only the bytes of Japanese texts.
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  set(FERRO_CHARSET_FLAGS -finput-charset=UTF-8 -fno-char8_t)
endif()
set(FERRO_WARNING_FLAGS -Wall -Wextra)
# Warnings are errors in CI (CI=true in the environment at the first configure) or when asked for.
set(_ferro_werror_default OFF)
if("$ENV{CI}" STREQUAL "true")
  set(_ferro_werror_default ON)
endif()
option(FERRO_WERROR "Treat compiler warnings as errors" ${_ferro_werror_default})
if(FERRO_WERROR)
  list(APPEND FERRO_WARNING_FLAGS -Werror)
endif()
# g++ 12 reports -Wrestrict for std::string concatenations that cannot overlap (GCC bug 105329) when it
# inlines them at -O2/-O3; the warning carries no information there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND FERRO_WARNING_FLAGS -Wno-restrict)
endif()

if(FERRO_FUZZ)
  # Every library of a fuzz build carries the fuzzer's coverage and the sanitizers, so a target only needs
  # to link the library whose reader it drives. Undefined behaviour stops the run like a crash does.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(FERRO_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# ferro_target_options(TARGET): the charset and warning flags of the project's own code.
function(ferro_target_options target)
  target_compile_options(${target} PRIVATE ${FERRO_CHARSET_FLAGS} ${FERRO_WARNING_FLAGS})
endfunction()

# ferro_library(NAME [DEPS lib...] [LIBS private-lib...] [EXCLUDE file.cpp...])
# Builds ferro_NAME from every .cpp of the calling folder and its subfolders (less EXCLUDE); headers are
# included as "NAME/file.h" from src/.
function(ferro_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS;EXCLUDE" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  if(NOT sources)
    # A folder whose first code has not arrived yet (or holds only headers).
    add_library(ferro_${name} INTERFACE)
    target_include_directories(ferro_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    if(ARG_DEPS)
      target_link_libraries(ferro_${name} INTERFACE ${ARG_DEPS})
    endif()
    return()
  endif()
  add_library(ferro_${name} STATIC ${sources})
  target_include_directories(ferro_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  ferro_target_options(ferro_${name})
  if(ARG_DEPS)
    target_link_libraries(ferro_${name} PUBLIC ${ARG_DEPS})
  endif()
  if(ARG_LIBS)
    target_link_libraries(ferro_${name} PRIVATE ${ARG_LIBS})
  endif()
endfunction()

# _ferro_executable(TARGET OUTPUT_DIR LIB...): an executable from every .cpp of the calling folder with the
# project's flags, linked with the libraries; nothing while the folder has no sources yet.
function(_ferro_executable target output_dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${target} ${sources})
  ferro_target_options(${target})
  target_link_libraries(${target} PRIVATE ${ARGN})
  if(output_dir)
    set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${output_dir})
  endif()
endfunction()

# ferro_test(NAME [DEPS lib...]): one GoogleTest binary test_NAME from every .cpp of the calling folder.
function(ferro_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  _ferro_executable(test_${name} "" ${ARG_DEPS} ferro_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET test_${name})
    target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# ferro_bench(NAME [DEPS lib...]): one Google Benchmark program bench_NAME from every .cpp of the calling
# folder. A benchmark BM_X is compared with its reference BM_X_Ref by ./ferro bench.
function(ferro_bench name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  _ferro_executable(bench_${name} ${PROJECT_BINARY_DIR}/bench ${ARG_DEPS} benchmark::benchmark
                    benchmark::benchmark_main)
endfunction()

# ferro_fuzz(NAME SOURCE file.cpp [DEPS lib...]): a libFuzzer target fuzz_NAME (clang, FERRO_FUZZ). In a
# test build the same source is compiled with its entry point renamed FerroFuzz_NAME into an object
# library fuzzentry_NAME, and NAME is added to the global property FERRO_FUZZ_TARGETS: the replay test
# runs the committed corpus and regressions through exactly the code the fuzzer runs.
function(ferro_fuzz name)
  cmake_parse_arguments(ARG "" "SOURCE" "DEPS" ${ARGN})
  if(FERRO_FUZZ)
    add_executable(fuzz_${name} ${ARG_SOURCE})
    ferro_target_options(fuzz_${name})
    target_compile_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer,address,undefined)
    target_include_directories(fuzz_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/support)
    target_link_libraries(fuzz_${name} PRIVATE ${ARG_DEPS})
    set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
  elseif(FERRO_TESTS)
    add_library(fuzzentry_${name} OBJECT ${ARG_SOURCE})
    ferro_target_options(fuzzentry_${name})
    target_compile_definitions(fuzzentry_${name} PRIVATE LLVMFuzzerTestOneInput=FerroFuzz_${name})
    target_include_directories(fuzzentry_${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz/support)
    target_link_libraries(fuzzentry_${name} PUBLIC ${ARG_DEPS})
    set_property(GLOBAL APPEND PROPERTY FERRO_FUZZ_TARGETS ${name})
  endif()
endfunction()

# ferro_tool(NAME [DEPS lib...]): an authoring tool NAME from every .cpp of the calling folder, put in
# <build>/tools/.
function(ferro_tool name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  _ferro_executable(${name} ${PROJECT_BINARY_DIR}/tools ${ARG_DEPS})
  if(TARGET ${name})
    install(TARGETS ${name} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endfunction()

# Adds every subfolder of the calling folder that has a CMakeLists.txt.
macro(ferro_add_subfolders)
  file(GLOB _ferro_children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
  foreach(_child IN LISTS _ferro_children)
    if(IS_DIRECTORY ${_child} AND EXISTS ${_child}/CMakeLists.txt)
      add_subdirectory(${_child})
    endif()
  endforeach()
endmacro()
