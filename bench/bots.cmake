# The bot runtime's speed: 32 bots (no Mindlet) on the larger map in fast mode, and bot
# command lines parsed per second. The command lines go to an in-program copy of the
# framework; the frames run the real engine with the real Trevik.so.
if(TREVIK_BENCH AND TARGET trevik_engine AND TARGET Trevik AND TARGET trevik_bot_static)
  add_executable(bots_bench ${CMAKE_CURRENT_LIST_DIR}/bots_bench.cpp)
  target_include_directories(bots_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_link_libraries(bots_bench PRIVATE trevik_engine trevik_bot_static benchmark::benchmark)
  target_compile_definitions(bots_bench PRIVATE TREVIK_BENCH_GAME_DIR="${TREVIK_GAME_DIR}")
  add_dependencies(bots_bench Trevik)
  if(TARGET trevik_mod_files)
    add_dependencies(bots_bench trevik_mod_files trevik_mod_maps)
  endif()
endif()
