#include "app/AppActionHooks.h"

#include "Monster/actors/ZMonster.h"
#include "app/Hooks.h"
#include "audio/SoundManager.h"
#include "tactical/hud/LastPhrase.h"

AppActionHooks& AppActionHooks::Instance() {
  static AppActionHooks hooks;
  return hooks;
}

void AppActionHooks::ShowLastPhrase(ZMonster* actor, const char* text, float seconds) {
  if (actor && text) ::ShowLastPhrase(actor->m_Portraits.Face, text, seconds, 0xffffffffu, actor->Name);
}

void AppActionHooks::PlayUi(const char* sound) {
  if (sound) ::PlayUiSound(sound);
}
