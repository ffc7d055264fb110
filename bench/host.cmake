# The Mindlet host's speed: what driving Inert costs per bot and frame on top of a bot without
# a Mindlet, and the cost of a sensor export call. The real engine with the real Trevik.so,
# which the program links too so that it can reach the bots and the exports.
if(TREVIK_BENCH AND TARGET trevik_engine AND TARGET Trevik AND TARGET inert)
  add_executable(host_bench ${CMAKE_CURRENT_LIST_DIR}/host_bench.cpp)
  target_include_directories(host_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_link_libraries(host_bench PRIVATE trevik_engine Trevik benchmark::benchmark ${CMAKE_DL_LIBS})
  target_compile_definitions(host_bench PRIVATE TREVIK_BENCH_GAME_DIR="${TREVIK_GAME_DIR}")
  add_dependencies(host_bench Trevik inert)
  foreach(staged trevik_mod_files trevik_mod_maps)
    if(TARGET ${staged})
      add_dependencies(host_bench ${staged})
    endif()
  endforeach()
endif()
