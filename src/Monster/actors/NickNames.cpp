// The nickname rules of "INI\NickNames" and the composition of a nickname
// from statistic values.
#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "Monster/actors/StatsInfo.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "platform/text/Encoding.h"

namespace {

// The position in this table is the statistic number that StatsInfo::GetStat switches on, so a new
// name needs the same number there. Rule files refer to statistics by these names, and the first
// one reads as 0 because GetStat has no case for it.
const char* const kStatNames[kStatCount] = {"NULL",
                                            "Civilians_Killed",
                                            "Soldiers_Killed",
                                            "Animals_Killed",
                                            "Total_Kills",
                                            "H2H_Kills",
                                            "Sniper_Kills",
                                            "Pistol_Kills",
                                            "Grenade_Kills",
                                            "Rifle_Kills",
                                            "Mine_Kills",
                                            "Other_Kills",
                                            "Shots_Made",
                                            "Hits_Made",
                                            "HitPercent",
                                            "IsSniper",
                                            "GrenadeThrow_Made",
                                            "Slight_Wounds",
                                            "Serious_Wounds",
                                            "Heavy_Wounds",
                                            "All_Wounds",
                                            "Luck"};

// One range of a node: limit is the highest value it covers, inclusive. An empty text adds no word
// but still leads on to the node for nextStat.
struct Bound {
  int limit = 0;
  std::string text;
  int nextStat = -1;
};

// A step of the fallback walk: the value of stat selects one of the bounds, which are tested in
// file order, so limits have to ascend for the later ones to be reached.
struct Node {
  int stat = -1;
  std::vector<Bound> bounds;
};

// Both ends are inclusive: min 5 and max 10 accept 5 and 10.
struct Condition {
  int stat = -1;
  int min = 0, max = 0;
};

// A candidate for the word at position word, counted from 1. Its conditions must all hold, so
// their order has no effect on the result.
struct SetNick {
  int word = 0;
  std::string text;
  std::vector<Condition> conditions;  // newest first
};

struct Replacement {
  std::string text;
  float weight = 0;
};

// Replaces a whole composed nickname, not single words inside it.
struct Synonym {
  std::string nickname;
  std::vector<Replacement> replacements;
};

struct Rules {
  std::vector<Node> nodes;
  std::vector<SetNick> sets;
  std::vector<Synonym> synonyms;
};

Rules g_rules;

// An unknown statistic name is stored as -1 and reads here as 0, so a misspelt condition is tested
// against 0 instead of indexing outside the array.
int StatValue(const int (&stats)[kStatCount], int index) { return index >= 0 && index < kStatCount ? stats[index] : 0; }

// "infinity" or an integer.
int ReadLimit(TextReader& r) {
  // INT_MAX makes the limit hold for every int value.
  if (r.IsKeyword("infinity", true)) return INT_MAX;
  return r.ReadInt();
}

// "ID" and a local string number, or any key and a quoted text.
std::string ReadRuleText(TextReader& r) {
  std::string text;
  if (r.IsKeyword("ID", true)) {
    text = GetLocalString(r.ReadInt(), "");
  } else {
    r.SkipToken();
    text = r.ReadQuoted();
  }
  // Cutting here ensures that a single text fits an empty nickname, so AppendWord can refuse only
  // from the second word on.
  if (text.size() > kMaxNicknameLength) text.resize(kMaxNicknameLength);
  return text;
}

// Takes consecutive nodes from the reader's current position and stops at the first other token,
// so the nodes have to open the data.
void ReadNodes(TextReader& r, Rules& rules) {
  while (r.IsKeyword("node", true)) {
    Node node;
    node.stat = FindStatName(r.ReadToken().c_str());
    while (!r.AtEnd() && !r.IsKeyword("end_node", true)) {
      if (!r.IsKeyword("bound", true)) {
        // Unknown tokens inside a node are skipped. If skipping consumes nothing, the loop has to
        // end here or it would spin forever.
        const auto before = r.Consumed();
        r.SkipToken();
        if (r.Consumed() == before) break;  // nothing left to take
        continue;
      }
      Bound b;
      b.limit = ReadLimit(r);
      b.text = ReadRuleText(r);
      b.nextStat = FindStatName(r.ReadToken().c_str());
      node.bounds.push_back(std::move(b));
    }
    rules.nodes.push_back(std::move(node));
  }
}

// Searches forward to the first set_nick without consuming it, since the loop below takes the
// keyword itself. Data without such a section adds no sets.
void ReadSets(TextReader& r, Rules& rules) {
  if (!r.FindKeyword("set_nick", false)) return;
  while (r.IsKeyword("set_nick", true)) {
    SetNick set;
    r.SkipKeyword("word#");
    set.word = r.ReadInt();
    set.text = ReadRuleText(r);
    while (!r.AtEnd() && !r.IsKeyword("end_set_nick", true)) {
      const auto before = r.Consumed();
      Condition c;
      c.stat = FindStatName(r.ReadToken().c_str());
      c.min = r.ReadInt();
      c.max = ReadLimit(r);
      // A round that consumed nothing would repeat forever; the empty condition it produced is
      // dropped.
      if (r.Consumed() == before) break;
      set.conditions.insert(set.conditions.begin(), c);
    }
    rules.sets.push_back(std::move(set));
  }
}

void ReadSynonyms(TextReader& r, Rules& rules) {
  if (!r.FindKeyword("synonyms", false)) return;
  while (r.IsKeyword("synonyms", true)) {
    Synonym syn;
    syn.nickname = r.ReadQuoted();
    while (!r.AtEnd() && !r.IsKeyword("end_synonyms", true)) {
      const auto before = r.Consumed();
      Replacement rep;
      rep.text = r.ReadQuoted();
      rep.weight = r.ReadFloat();
      if (r.Consumed() == before) break;
      // The first replacement keeps its place whatever its weight, and the rest are sorted behind
      // it. Weights 0.5, 0.3, 0.1 in the file are stored as 0.5, 0.1, 0.3; equal weights keep file
      // order.
      if (syn.replacements.empty()) {
        syn.replacements.push_back(std::move(rep));
        continue;
      }
      // After the first, in ascending weight order.
      auto at = std::find_if(syn.replacements.begin() + 1, syn.replacements.end(),
                             [&](const Replacement& o) { return o.weight > rep.weight; });
      syn.replacements.insert(at, std::move(rep));
    }
    rules.synonyms.push_back(std::move(syn));
  }
}

// Appends a word when the nickname stays within its length; false when it would not.
bool AppendWord(std::string& nick, const std::string& word, bool spaceBefore) {
  // The separating space counts towards the length, and the test comes before any change, so a
  // refused word leaves the nickname as it was.
  const std::size_t extra = word.size() + (spaceBefore ? 1 : 0);
  if (nick.size() + extra > kMaxNicknameLength) return false;
  if (spaceBefore) nick += ' ';
  nick += word;
  return true;
}

}  // namespace

int FindStatName(const char* name) {
  if (!name) return -1;
  for (int i = 0; i < kStatCount; ++i)
    if (plat::text::EqualNoCase(name, kStatNames[i])) return i;
  return -1;
}

const char* StatName(int index) { return index >= 0 && index < kStatCount ? kStatNames[index] : ""; }

int PickWeighted(const float* weights, int count) {
  if (count <= 0) return -1;
  float r = RandomFloat();
  float passed = 0;
  for (int i = 0; i + 1 < count; ++i) {
    if (weights[i] > r) return i;
    passed += weights[i];
    r = RandomFloat() * (1 - passed);
  }
  return count - 1;
}

// Replaces the current rules. Each section gets its own reader from the start of the data, because
// ReadNodes expects its keyword at once and the other two search forward.
void LoadNickNamesFrom(const void* data, std::size_t size, bool descramble) {
  FreeNickNames();
  {
    TextReader r(data, size, descramble);
    ReadNodes(r, g_rules);
  }
  {
    TextReader r(data, size, descramble);
    ReadSets(r, g_rules);
  }
  {
    TextReader r(data, size, descramble);
    ReadSynonyms(r, g_rules);
  }
}

void LoadNickNames() {
  std::vector<std::uint8_t> bytes;
  if (!plat::fs::ReadWhole("INI\\NickNames", bytes)) {
    // With no rules ComposeNicknameFor returns an empty text, which StatsInfo::ComposeNickname
    // takes as a sign to keep the present nickname.
    FreeNickNames();
    LogMessage(4, "INI\\NickNames is missing: nicknames stay as they are");
    return;
  }
  LoadNickNamesFrom(bytes.data(), bytes.size(), true);
}

void FreeNickNames() { g_rules = Rules(); }

int NickNameNodeCount() { return int(g_rules.nodes.size()); }
int NickNameSetCount() { return int(g_rules.sets.size()); }
int NickNameSynonymCount() { return int(g_rules.synonyms.size()); }

// Builds the nickname from the numbered sets first and falls back to the node walk if they gave no
// word. A synonym may then replace the whole result. The explanation lists the statistics that led
// to the words, not the synonym.
std::string ComposeNicknameFor(const int (&stats)[kStatCount], bool useSynonyms, std::string* explanation) {
  bool used[kStatCount] = {};
  auto markUsed = [&used](int stat) {
    if (stat >= 0 && stat < kStatCount) used[stat] = true;
  };
  std::vector<bool> tried(g_rules.sets.size(), false);
  std::string nick;
  bool addedWord = false;
  // For each position the first set in file order whose conditions hold supplies the word. The
  // first position without a match ends the nickname, so sets for words 1 and 3 alone give just
  // word 1.
  for (int word = 1;; ++word) {
    const SetNick* chosen = nullptr;
    for (std::size_t i = 0; i < g_rules.sets.size(); ++i) {
      const SetNick& s = g_rules.sets[i];
      if (tried[i] || s.word != word) continue;
      tried[i] = true;
      bool holds = true;
      for (const Condition& c : s.conditions) {
        const int v = StatValue(stats, c.stat);
        if (v < c.min || v > c.max) {
          holds = false;
          break;
        }
      }
      if (holds) {
        chosen = &s;
        break;
      }
    }
    if (!chosen) break;
    // A word that would not fit ends the composition; the words already added stay.
    if (!AppendWord(nick, chosen->text, !nick.empty())) break;
    addedWord = true;
    for (const Condition& c : chosen->conditions) markUsed(c.stat);
  }
  if (!addedWord && !g_rules.nodes.empty()) {
    // The walk follows the file's next statistics; each node is visited once,
    // so a cycle in the file ends the walk.
    std::vector<bool> visited(g_rules.nodes.size(), false);
    std::size_t index = 0;
    while (index < g_rules.nodes.size() && !visited[index] && !g_rules.nodes[index].bounds.empty()) {
      visited[index] = true;
      const Node& node = g_rules.nodes[index];
      const int v = StatValue(stats, node.stat);
      // Values above every limit fall into the last bound. With limits 5 and 20, a value of 7
      // takes the second bound, and so does 30.
      const Bound* bound = &node.bounds.back();
      for (const Bound& b : node.bounds)
        if (b.limit >= v) {
          bound = &b;
          break;
        }
      // A bound without text routes the walk onward, and its statistic stays out of the
      // explanation.
      if (!bound->text.empty()) {
        if (!AppendWord(nick, bound->text, !nick.empty())) break;
        markUsed(node.stat);
      }
      auto next = std::find_if(g_rules.nodes.begin(), g_rules.nodes.end(),
                               [&](const Node& n) { return n.stat == bound->nextStat; });
      // If no node has the next statistic, index becomes the node count and the loop condition
      // ends the walk.
      index = std::size_t(next - g_rules.nodes.begin());
    }
  }
  // Returns before the explanation is written, so the caller's string keeps its content.
  if (nick.empty()) return {};
  if (useSynonyms) {
    // The first entry that has replacements and matches the nickname, ignoring case, decides;
    // later ones are not looked at.
    for (const Synonym& syn : g_rules.synonyms) {
      if (syn.replacements.empty() || !plat::text::EqualNoCase(syn.nickname, nick)) continue;
      std::vector<float> weights;
      for (const Replacement& rep : syn.replacements) weights.push_back(rep.weight);
      nick = syn.replacements[std::size_t(PickWeighted(weights.data(), int(weights.size())))].text;
      break;
    }
  }
  if (explanation) {
    std::string why;
    for (int i = 0; i < kStatCount; ++i) {
      if (!used[i]) continue;
      const char* label = GetLocalString(i <= 20 ? 755 + i : 775, kStatNames[i]);
      why += FormatChecked("%s: %i; ", {label, stats[i]});
    }
    // Turns the final "; " into a full stop, as in "Shots_Made: 40; Hits_Made: 12."
    if (why.size() >= 2) why.replace(why.size() - 2, 2, ".");
    *explanation = why;
  }
  return nick;
}
