# The modules' speed: the reports with no module installed (an in-program copy of the
# framework), signal lines relayed by the real voskdebug.so to a window in another process,
# stat lines into the real trevik-statlog, and how long a stopped logger can hold the game.
if(TREVIK_BENCH AND TARGET trevik_bot_static AND TARGET voskdebug AND TARGET trevik-statlog)
  add_executable(modules_bench ${CMAKE_CURRENT_LIST_DIR}/modules_bench.cpp)
  target_include_directories(modules_bench PRIVATE ${TREVIK_SOURCE_ROOT})
  target_link_libraries(modules_bench PRIVATE trevik_bot_static benchmark::benchmark)
  target_compile_definitions(modules_bench PRIVATE TREVIK_BENCH_GAME_DIR="${TREVIK_GAME_DIR}")
  add_dependencies(modules_bench voskdebug voskstat trevik-statlog)
endif()
if(TARGET modules_bench AND TARGET vistrel2)
  add_dependencies(modules_bench vistrel2)
endif()
