// A recording device made the current one for a test, inside a scene (the
// device refuses drawing outside one); afterwards the scene ended, the device
// released and the context left without it.
#pragma once
#include "platform/d3d/RecordingDevice.h"
#include "render/RenderContext.h"

namespace sqtest {

class RecordingDeviceScope {
 public:
  RecordingDeviceScope(int width, int height) { Open(width, height); }
  ~RecordingDeviceScope() { Close(); }
  RecordingDeviceScope(const RecordingDeviceScope&) = delete;
  RecordingDeviceScope& operator=(const RecordingDeviceScope&) = delete;

  plat::d3d::RecordingDevice* Device() const { return dev_; }
  // A fresh device in place of this one (what losing the device leaves).
  void Reopen(int width, int height) {
    Close();
    Open(width, height);
  }

 private:
  void Open(int width, int height) {
    dev_ = plat::d3d::CreateRecordingDevice(width, height);
    gRender.device = dev_;
    dev_->BeginScene();
  }
  void Close() {
    if (!dev_) return;
    dev_->EndScene();
    if (gRender.device == dev_) gRender.device = nullptr;
    dev_->Release();
    dev_ = nullptr;
  }

  plat::d3d::RecordingDevice* dev_ = nullptr;
};

}  // namespace sqtest
