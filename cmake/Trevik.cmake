# Staging: the build lays out a runnable game folder, ${TREVIK_GAME_DIR}:
#   trevik-server, trevik-client, ...           programs
#   Trevik/dlls/Trevik.so                       the game library
#   Trevik/dlls/behavior_dlls/*.so              Mindlets
#   Trevik/dlls/VoskDebug/*.so, VoskStat/*.so   modules
#   Trevik/maps/*.map, Trevik/*.txt, *.cfg      data
set(TREVIK_GAME_DIR ${CMAKE_BINARY_DIR}/game CACHE INTERNAL "staged game folder")
set(TREVIK_MOD_DIR ${TREVIK_GAME_DIR}/Trevik CACHE INTERNAL "staged mod folder")
set(TREVIK_SOURCE_ROOT ${CMAKE_SOURCE_DIR} CACHE INTERNAL "source root")
# Tests are discovered with the game folder as working directory, so it must exist early.
file(MAKE_DIRECTORY ${TREVIK_MOD_DIR}/dlls ${CMAKE_BINARY_DIR}/testlibs)

# A program staged into the game folder.
function(trevik_stage_program target)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${TREVIK_GAME_DIR})
endfunction()

# A shared library staged as Trevik/<subdir>/<name>.so (no "lib" prefix).
function(trevik_stage_library target subdir name)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${TREVIK_MOD_DIR}/${subdir})
endfunction()

# A shared library for tests only, kept out of the game folder: ${CMAKE_BINARY_DIR}/testlibs/<name>.so
function(trevik_test_library target name)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    OUTPUT_NAME ${name}
    SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/testlibs)
endfunction()

# Copies data files into Trevik/<subdir>/ whenever they change.
function(trevik_stage_files target subdir)
  set(outputs)
  foreach(src ${ARGN})
    get_filename_component(name ${src} NAME)
    set(dst ${TREVIK_MOD_DIR}/${subdir}/${name})
    add_custom_command(OUTPUT ${dst}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${TREVIK_MOD_DIR}/${subdir}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${src} ${dst}
      DEPENDS ${src} VERBATIM)
    list(APPEND outputs ${dst})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${outputs})
endfunction()

# A GoogleTest program registered with CTest. Tests run with the game folder as their
# working directory unless they say otherwise.
function(trevik_add_test target)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "SOURCES;LIBS" ${ARGN})
  add_executable(${target} ${T_SOURCES} ${TREVIK_SOURCE_ROOT}/cmake/test_env.cpp)
  target_link_libraries(${target} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${target} PRIVATE ${TREVIK_SOURCE_ROOT})
  # The environment reaches the tests through the program itself: CTest's property lists
  # lose their separators on the way through test discovery.
  target_compile_definitions(${target} PRIVATE
    TREVIK_TEST_GAME_DIR="${TREVIK_GAME_DIR}"
    TREVIK_TEST_TESTLIBS="${CMAKE_BINARY_DIR}/testlibs"
    TREVIK_TEST_SOURCE_ROOT="${TREVIK_SOURCE_ROOT}")
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${TREVIK_GAME_DIR})
  endif()
  # NO_PRETTY_VALUES: parameters printed as raw bytes (pointers) would change the names
  # between discovery and run.
  gtest_discover_tests(${target} WORKING_DIRECTORY ${T_WORKING_DIRECTORY} NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60)
endfunction()

# Tests that read the staged maps and mod files (and need the further targets named after
# ALSO, such as the game library): those are made in folders added after most tests', so each
# dependency is added once every folder is in.
function(trevik_test_uses_staged_game)
  cmake_parse_arguments(S "" "" "ALSO" ${ARGN})
  foreach(test ${S_UNPARSED_ARGUMENTS})
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [[${CMAKE_SOURCE_DIR}]]
      CALL trevik_depend_on_existing [[${test}]] trevik_mod_files trevik_mod_maps ${S_ALSO})")
  endforeach()
endfunction()

function(trevik_depend_on_existing test)
  foreach(target ${ARGN})
    if(TARGET ${target})
      add_dependencies(${test} ${target})
    endif()
  endforeach()
endfunction()

# Mindlets must really unload when their last user releases them.
function(trevik_mindlet_options target)
  target_compile_options(${target} PRIVATE -fno-gnu-unique)
endfunction()
