// Conversations: the player's character (the speaker) talks to another actor
// (the listener). StartTalk is the one way in, for the tactical controller's
// talk order, the console and the screen stack's return to the dialogue.
#pragma once

class ZMonster;
class QuestInterpreter;

// Opens the dialogue screen, shows the listener's conversation room and runs
// a rule pass; the conversation runs modally inside and the screen after it
// (the tactical or the trade screen) is open when this returns. False when
// nothing was started: the same actor twice, no listener, a conversation
// already running, or the dialogue screen could not be opened.
bool StartTalk(ZMonster* speaker, ZMonster* listener);
// The actor the player talks to while the dialogue screen is open, else null.
ZMonster* TalkPartner();
// The actions the scripts queued for the talk partner (his second list, which
// joins his queue when the talk ends) are dropped.
void FreeTalkPartnerActions();
// Starts a conversation again with the last two partners; false when either is gone.
bool RestartTalk();
// A new game has had no conversation: the last partners (by actor number,
// which the next game hands out again) are forgotten.
void ForgetLastTalk();
// The scripts' talk call: one step on the dialogue screen. With answers it
// returns the chosen answer's value; 0 without answers, without the dialogue
// screen and when the application stops while it waits.
int RunTalkStep(QuestInterpreter& q, bool withAnswers);
// While a conversation runs, trade asked for by the scripts opens after it
// (false when no conversation runs).
bool DeferTradeAfterTalk(const char* shop);
