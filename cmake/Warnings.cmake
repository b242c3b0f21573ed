# Every target of ours gets the same warning set through this interface library.
add_library(lanewatch_warnings INTERFACE)
target_compile_options(lanewatch_warnings INTERFACE
  $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wcast-align -Wunused -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough>)
