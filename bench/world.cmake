# Trace speed of the engine's world against the larger shipped map.
if(TREVIK_BENCH AND TARGET trevik_world)
  add_executable(trevik_trace_bench ${CMAKE_CURRENT_LIST_DIR}/trace_bench.cpp)
  target_link_libraries(trevik_trace_bench PRIVATE trevik_world benchmark::benchmark)
  target_include_directories(trevik_trace_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_compile_definitions(trevik_trace_bench PRIVATE
    TREVIK_BENCH_MAPS="${TREVIK_SOURCE_ROOT}/mod/maps")
endif()
