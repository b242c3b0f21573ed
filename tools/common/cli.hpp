#pragma once
// The command line of a demo peer.

// GCC 12 reports a false null dereference inside CLI11's string splitting once it is
// inlined into a large main; the warning's location is in the library's header.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <CLI/CLI.hpp>
#pragma GCC diagnostic pop

namespace lanewatch::demo_peer {

// --port: the port on 127.0.0.1 to listen on; port holds the default.
void add_port_option(CLI::App& app, int& port);

}  // namespace lanewatch::demo_peer
