# The whole server in fast mode: 32 fake clients of the engine's test game library walking
# on depot.map, in process (frames per second) and as the trevik-server program (frames per
# second, resident memory, time to the first frame).
if(TREVIK_BENCH AND TARGET trevik_engine AND TARGET engine_testgame AND TARGET trevik-server)
  add_executable(server_bench ${CMAKE_CURRENT_LIST_DIR}/server_bench.cpp)
  target_include_directories(server_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_link_libraries(server_bench PRIVATE trevik_engine benchmark::benchmark)
  target_compile_definitions(server_bench PRIVATE
    SERVER_BENCH_GAME_DIR="${TREVIK_GAME_DIR}"
    SERVER_BENCH_TEST_GAME="$<TARGET_FILE:engine_testgame>"
    SERVER_BENCH_PROGRAM="$<TARGET_FILE:trevik-server>")
  add_dependencies(server_bench engine_testgame trevik-server)
  if(TARGET trevik_mod_maps)
    add_dependencies(server_bench trevik_mod_maps)
  endif()
endif()
