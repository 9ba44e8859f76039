#include "MultiPlayer/SessionMessages.h"

#include <cstdint>

GameMessagePtr MakePlayerJoined(int playerNumber, const std::string& name) {
  GameMessagePtr m = MakeGameMessage(GameMessageKind::kPlayerJoined);
  m->payload.push_back(std::uint8_t(playerNumber));
  m->payload.insert(m->payload.end(), name.begin(), name.end());
  return m;
}

GameMessagePtr MakePlayerLeft(int playerNumber) {
  GameMessagePtr m = MakeGameMessage(GameMessageKind::kPlayerLeft);
  m->payload.push_back(std::uint8_t(playerNumber));
  return m;
}

GameMessagePtr MakeConnectResult(HRESULT result, int playerNumber) {
  GameMessagePtr m = MakeGameMessage(GameMessageKind::kConnectResult);
  const auto bits = std::uint32_t(result);
  for (int b = 0; b < 4; ++b) m->payload.push_back(std::uint8_t(bits >> (8 * b)));
  m->payload.push_back(std::uint8_t(playerNumber));
  return m;
}

GameMessagePtr MakeSessionLost() { return MakeGameMessage(GameMessageKind::kSessionLost); }

bool ReadPlayerJoined(const GameMessage& m, int* playerNumber, std::string* name) {
  if (!IsKind(m, GameMessageKind::kPlayerJoined) || m.payload.empty()) return false;
  *playerNumber = m.payload[0];
  name->assign(m.payload.begin() + 1, m.payload.end());
  return true;
}

bool ReadPlayerLeft(const GameMessage& m, int* playerNumber) {
  if (!IsKind(m, GameMessageKind::kPlayerLeft) || m.payload.size() != 1) return false;
  *playerNumber = m.payload[0];
  return true;
}

bool ReadConnectResult(const GameMessage& m, HRESULT* result, int* playerNumber) {
  if (!IsKind(m, GameMessageKind::kConnectResult) || m.payload.size() != 5) return false;
  std::uint32_t bits = 0;
  for (int b = 0; b < 4; ++b) bits |= std::uint32_t(m.payload[b]) << (8 * b);
  *result = HRESULT(bits);
  *playerNumber = m.payload[4];
  return true;
}
