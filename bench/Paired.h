// Contenders timed side by side on the same work: each round runs every one
// of them on the same batch, the order turning round by round, so that all
// meet the machine in the same state and their ratio holds on a loaded
// machine. Counters: each contender's median time per item ("<name>_ns")
// and, against the yardstick, the ratio of its total time to the
// yardstick's ("<name>_time_ratio": below 1 is faster) and of its
// throughput ("<name>_throughput_ratio" = the inverse).
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace bench {

class Paired {
 public:
  // The first contender added is the yardstick.
  void Add(std::string name, std::function<void(std::size_t round)> run) {
    contenders_.push_back({std::move(name), std::move(run), {}, 0});
  }

  // One round: every contender on batch `round`, `items` items in it.
  void Round(std::size_t round, int items) {
    const std::size_t n = contenders_.size();
    for (std::size_t k = 0; k < n; ++k) {
      Contender& c = contenders_[(round + k) % n];
      const auto t0 = std::chrono::steady_clock::now();
      c.run(round);
      const double ns =
          double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - t0).count());
      c.perItem.push_back(ns / items);
      c.total += ns;
    }
  }

  void Report(benchmark::State& state) {
    if (contenders_.empty() || contenders_[0].perItem.empty()) return;
    const double yard = contenders_[0].total;
    for (Contender& c : contenders_) {
      std::sort(c.perItem.begin(), c.perItem.end());
      state.counters[c.name + "_ns"] = c.perItem[c.perItem.size() / 2];
      if (&c == &contenders_[0] || !(c.total > 0) || !(yard > 0)) continue;
      state.counters[c.name + "_time_ratio"] = c.total / yard;
      state.counters[c.name + "_throughput_ratio"] = yard / c.total;
    }
  }

  double TimeRatio(std::size_t contender) const {
    return contenders_[contender].total / std::max(1.0, contenders_[0].total);
  }

 private:
  struct Contender {
    std::string name;
    std::function<void(std::size_t)> run;
    std::vector<double> perItem;
    double total;
  };
  std::vector<Contender> contenders_;
};

}  // namespace bench
