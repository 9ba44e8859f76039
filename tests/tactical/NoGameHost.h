// A controller host outside any game: the menus, no camera, no pictures.
#pragma once
#include "tactical/controller/Controller.h"

class NoGameHost : public ControllerHost {
 public:
  bool OnTacticalScreen() override { return false; }
  bool InMenus() override { return true; }
  TacticalCamera* Camera() override { return nullptr; }
  bool PickView(Matrix4*, Matrix4*, float*, float*) override { return false; }
  bool SaveScreenshot(const char*) override { return false; }
  int LocalSide() override { return 0; }
  bool AppendOrders() override { return false; }
  std::int64_t FrameNumber() override { return 0; }
};
