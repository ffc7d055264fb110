# Bots of the shipped Mindlets playing on depot.map: 32 Solo, 32 Plenwick, and Plenwick against
# Solo in team play, with the real engine, Trevik.so and the Mindlet files, in fast mode.
if(TREVIK_BENCH AND TARGET trevik_engine AND TARGET Trevik AND TARGET solo AND TARGET plenwick)
  add_executable(play_bench ${CMAKE_CURRENT_LIST_DIR}/play_bench.cpp)
  target_include_directories(play_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_link_libraries(play_bench PRIVATE trevik_engine benchmark::benchmark)
  target_compile_definitions(play_bench PRIVATE TREVIK_BENCH_GAME_DIR="${TREVIK_GAME_DIR}")
  add_dependencies(play_bench Trevik solo plenwick)
  if(TARGET trevik_mod_maps)
    add_dependencies(play_bench trevik_mod_maps trevik_mod_files)
  endif()
endif()
