# What bots perceive, on the larger shipped map with the real engine and the real Trevik.so
# (which the program links too, to reach the bots and the exports): single rays, the nearest
# visible enemy among 31 others, one bot's item scan, and 32 bots each asking 30 mixed
# sensor queries per think through a Mindlet of this folder.
if(TREVIK_BENCH AND TARGET trevik_engine AND TARGET Trevik AND TARGET trevik_mindlet_frame)
  add_library(bench_queries SHARED ${CMAKE_CURRENT_LIST_DIR}/queries_mindlet.cpp)
  trevik_mindlet_library(bench_queries)
  set_target_properties(bench_queries PROPERTIES PREFIX "" SUFFIX ".so"
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})

  add_executable(perception_bench ${CMAKE_CURRENT_LIST_DIR}/perception_bench.cpp)
  target_include_directories(perception_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_link_libraries(perception_bench PRIVATE trevik_engine Trevik benchmark::benchmark)
  target_compile_definitions(perception_bench PRIVATE
    TREVIK_BENCH_GAME_DIR="${TREVIK_GAME_DIR}"
    TREVIK_BENCH_QUERIES="$<TARGET_FILE:bench_queries>")
  add_dependencies(perception_bench Trevik bench_queries)
  foreach(staged trevik_mod_files trevik_mod_maps)
    if(TARGET ${staged})
      add_dependencies(perception_bench ${staged})
    endif()
  endforeach()
endif()
