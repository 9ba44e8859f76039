// The side table's calls into the game: the actors it puts on sides, the
// pause record, the game type, the dead-actor list and the player's name.
// The network code and the recorder keep their seams.
#pragma once
#include "MultiPlayer/EnetTransport.h"
#include "MultiPlayer/Manager.h"

class ZMonster;
struct ItemPlace;

class AppMultiPlayerHooks : public MultiPlayerHooks {
 public:
  static AppMultiPlayerHooks& Instance();

  void SetActorSide(WorldObject* a, int side) override;
  int ActorSideId(WorldObject* a) override;
  void KillActor(WorldObject* a) override;
  void RenumberDeadActors(int from, int to) override;
  void CopyPauseSideSlot(int from, int to) override;
  void ClearPauseSideSlot(int slot) override;
  void UpdatePauseRealTime(float real) override;
  void ClearSlomoRule() override;
  void ForgetSidePauseRequests(int side) override;
  std::string LastPlayerName() override;
  std::string DefaultPlayerName() override;
  // The tactical AI (AppAiHooks.cpp): an actor leaves its group, a side's groups go.
  void RemoveFromAiGroup(WorldObject* a) override;
  void OnSideRemovedFromAi(int side) override;
  void MoveSideAi(int from, int to) override;
  // The UDP client or server, at the session's address.
  std::unique_ptr<NetTransport> CreateTransport(NetworkRole mode) override;
  // The portraits of "Ini\\ActorsBase.ini" a side's soldier slots draw from.
  int FacePortraitCount() override;
  // The match (AppScenario.cpp).
  void MatchTimers(float real) override;
  bool IsDecided(int* result) override;
  // The gameplay recorder (AppRecorder.cpp).
  bool IsRecording() override;
  void RecordOutgoing(const GameMessage& m) override;
  void RecorderTick(float real) override;
};

// Pause requests and the server's pause state go to the pause record (on)
// or nowhere (off).
void ConnectPauseRequestRoute(bool on);

// Players joining and leaving (server), the end of a join and a lost
// session (client) reach the side table (on) or nowhere (off).
void ConnectSessionRoutes(bool on);

// Items thrown out, a client's drop requests and knife hits reach the actors
// (on) or nowhere (off; items let go and still waiting for the server go).
void ConnectItemNetRoutes(bool on);
// A client's request that the server throw out the item its fallen soldier
// carries at the place.
void SendKitThrowRequest(ZMonster* actor, const ItemPlace& place);
