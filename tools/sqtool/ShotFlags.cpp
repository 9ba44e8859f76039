/*
 * Sorts a command's words in one pass into flag uses, kept in typed order with their values, and
 * bare words; the lookups then search that list, so Parse has to come first.
 */
#include "sqtool/ShotFlags.h"

namespace sqtool {

bool ShotFlags::Parse(const std::vector<std::string>& args, std::size_t from, std::initializer_list<ShotFlag> flags,
                      std::size_t bareWords) {
  given_.clear();
  bare_.clear();
  for (std::size_t i = from; i < args.size(); ++i) {
    const ShotFlag* flag = nullptr;
    for (const ShotFlag& f : flags)
      if (args[i] == f.name) flag = &f;
    if (flag) {
      const std::size_t n = std::size_t(flag->values);
      // With "--size 640 480" at i = 2, n is 2 and args needs at least 5 words. The values are
      // taken unchecked, even if one starts with "--".
      if (i + n >= args.size()) return false;
      given_.emplace_back(args[i], std::vector<std::string>(args.begin() + std::ptrdiff_t(i + 1),
                                                            args.begin() + std::ptrdiff_t(i + 1 + n)));
      i += n;
    } else if (args[i].rfind("--", 0) != 0 && bare_.size() < bareWords) {
      bare_.push_back(args[i]);
    } else {
      return false;
    }
  }
  return true;
}

bool ShotFlags::Has(const std::string& flag) const {
  for (const auto& g : given_)
    if (g.first == flag) return true;
  return false;
}

std::string ShotFlags::Value(const std::string& flag, const std::string& fallback) const {
  // Searching from the back makes the last use win; a flag declared with no values yields the
  // fallback.
  for (auto g = given_.rbegin(); g != given_.rend(); ++g)
    if (g->first == flag) return g->second.empty() ? fallback : g->second.front();
  return fallback;
}

std::vector<std::vector<std::string>> ShotFlags::Uses(const std::string& flag) const {
  std::vector<std::vector<std::string>> uses;
  for (const auto& g : given_)
    if (g.first == flag) uses.push_back(g.second);
  return uses;
}

}  // namespace sqtool
