# murvela-jet as users run it (import, update and delete by key, json and csv), whole processes
# against sqlite3 and mdbtools doing the same work, medians of paired runs and the ratios:
#   bench_jet_cli [--rows N] [--runs K] [--folder DIR] [--tool MURVELA-JET]
add_executable(bench_jet_cli ${CMAKE_CURRENT_LIST_DIR}/jet_cli_bench.cpp)
target_compile_definitions(bench_jet_cli PRIVATE MURVELA_JET_TOOL="$<TARGET_FILE:murvela-jet>")
add_dependencies(bench_jet_cli murvela-jet)
