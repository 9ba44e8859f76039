/*
 * Answers two of the action code's requests, a phrase shown with the speaking actor's face picture
 * and name and an interface sound, and ignores a null actor, text or sound.
 */
#include "app/AppActionHooks.h"

#include "Monster/actors/ZMonster.h"
#include "app/Hooks.h"
#include "audio/SoundManager.h"
#include "tactical/hud/LastPhrase.h"
#include "ui/FacePictures.h"

AppActionHooks& AppActionHooks::Instance() {
  static AppActionHooks hooks;
  return hooks;
}

void AppActionHooks::ShowLastPhrase(ZMonster* actor, const char* text, float seconds) {
  if (actor && text)
    ::ShowLastPhrase(FacePicture(actor->m_Identity.Face, FaceKind::Face), text, seconds, 0xffffffffu, actor->Name);
}

void AppActionHooks::PlayUi(const char* sound) {
  if (sound) ::PlayUiSound(sound);
}
