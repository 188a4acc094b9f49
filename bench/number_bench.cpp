// SPDX-License-Identifier: MIT
// Cost of the number rules: printing a real as NumberText and reading an
// item's text as a number, for the kinds of values the programs meet.
#include <benchmark/benchmark.h>

#include <string_view>

#include "base/number_reader.h"
#include "base/number_text.h"

namespace cord::bench {
namespace {

// Values printed: flags, a group number, a fraction, a large and a tiny one.
constexpr float kValues[] = {-1.0f, 0.0f, 1000.0f, 3.14159f, 1.0f / 3.0f, 1e20f, 1.5e-9f};
constexpr const char* kValueNames[] = {"-1", "0", "1000", "3.14159", "1/3", "1E+20", "1.5E-09"};

void BM_NumberText(benchmark::State& state) {
  const float value = kValues[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(NumberText(value));
  state.SetLabel(kValueNames[state.range(0)]);
}
BENCHMARK(BM_NumberText)->DenseRange(0, 6);

// Items read: drive table lines, a typed group number, a fraction, an exponent.
constexpr std::string_view kItems[] = {"-1 ", " 0 ", "250", "3.14159", "1.5E+10", "word"};

void BM_ReadNumberItem(benchmark::State& state) {
  const std::string_view item = kItems[state.range(0)];
  for (auto _ : state) benchmark::DoNotOptimize(ReadNumberItem(item));
  state.SetLabel(std::string(item));
}
BENCHMARK(BM_ReadNumberItem)->DenseRange(0, 5);

}  // namespace
}  // namespace cord::bench
