# How many signal lines a second the status window takes from a sender, and how often it
# paints while they stream in.
if(TREVIK_BENCH AND TARGET vistrel2_qt AND TARGET vistrel2_feed)
  add_executable(vistrel2_bench ${CMAKE_CURRENT_LIST_DIR}/vistrel2_bench.cpp)
  target_link_libraries(vistrel2_bench PRIVATE vistrel2_qt benchmark::benchmark)
  target_include_directories(vistrel2_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_compile_definitions(vistrel2_bench PRIVATE
    VISTREL2_PROGRAM="$<TARGET_FILE:vistrel2>"
    VISTREL2_FEED="$<TARGET_FILE:vistrel2_feed>")
  add_dependencies(vistrel2_bench vistrel2 vistrel2_feed)
endif()
