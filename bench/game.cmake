# The game code's speed: 32 human clients in process on depot.map, all moving and firing
# hitscan weapons at each other, with the real engine and the real Trevik.so in fast mode.
if(TREVIK_BENCH AND TARGET trevik_engine AND TARGET Trevik)
  add_executable(game_bench ${CMAKE_CURRENT_LIST_DIR}/game_bench.cpp)
  target_include_directories(game_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_link_libraries(game_bench PRIVATE trevik_engine benchmark::benchmark)
  target_compile_definitions(game_bench PRIVATE GAME_BENCH_GAME_DIR="${TREVIK_GAME_DIR}")
  add_dependencies(game_bench Trevik)
  if(TARGET trevik_mod_maps)
    add_dependencies(game_bench trevik_mod_maps trevik_mod_files)
  endif()
endif()
