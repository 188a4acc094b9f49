// SPDX-License-Identifier: MIT
// Writes a large generated board for the whole-run benchmark script:
//   cord_make_board DIR exact|lower|hits|blank|wide [TEMPLATE_BYTES]
// and prints "probes N found M" for the script's per-probe arithmetic.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench_board.h"

int main(int argc, char** argv) {
  using cord::bench::Layout;
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s DIR exact|lower|hits|blank|wide [TEMPLATE_BYTES]\n", argv[0]);
    return 2;
  }
  const std::string kind = argv[2];
  Layout layout;
  if (kind == "exact") {
    layout = Layout::kExact;
  } else if (kind == "lower") {
    layout = Layout::kLower;
  } else if (kind == "hits") {
    layout = Layout::kHits;
  } else if (kind == "blank") {
    layout = Layout::kBlank;
  } else if (kind == "wide") {
    layout = Layout::kWide;
  } else {
    std::fprintf(stderr, "%s: unknown layout %s\n", argv[0], argv[2]);
    return 2;
  }
  const std::size_t size = argc > 3 ? std::strtoul(argv[3], nullptr, 10) : 65536;
  try {
    cord::bench::BoardFacts facts = cord::bench::WriteBoard(argv[1], layout, size);
    std::printf("probes %d found %d\n", facts.probes, facts.found);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
