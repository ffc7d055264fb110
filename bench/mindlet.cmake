# The Mindlet side of a think: inert.so's Think and its eleven getters through bound pointers.
# inert.so binds its sensor exports at load from the game library in the process, so the bench
# loads the fake game library of the Mindlet tests in place of Trevik.so.
if(TARGET inert AND TARGET fake_game_sensors)
  add_executable(mindlet_bench ${CMAKE_CURRENT_LIST_DIR}/mindlet_bench.cpp)
  target_include_directories(mindlet_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_link_libraries(mindlet_bench PRIVATE trevik_os benchmark::benchmark)
  target_compile_definitions(mindlet_bench PRIVATE
    MINDLET_BENCH_INERT="$<TARGET_FILE:inert>"
    MINDLET_BENCH_GAME="$<TARGET_FILE:fake_game_sensors>")
  add_dependencies(mindlet_bench inert fake_game_sensors)
endif()
