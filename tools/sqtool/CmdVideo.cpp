// sqtool video: what the game's video decoder makes of a file.
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>

#include "audio/VideoScreen.h"
#include "core/Options.h"
#include "demo/Image.h"
#include "platform/d3d/Device.h"
#include "platform/video/Video.h"
#include "render/Overlay2D.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "render/TextureFont.h"
#include "sqtool/Commands.h"
#include "sqtool/Offscreen.h"

namespace d3d = plat::d3d;

namespace sqtool {

namespace {

// Prints what the container claims, then decodes the whole file to count the frames that really
// come out; the two counts can differ. A damaged file still gets its full report, but the result
// is 1.
int VideoInfo(const std::string& path, std::ostream& out, std::ostream& err) {
  std::string why;
  auto v = plat::video::VideoFile::Open(path, &why);
  if (!v) {
    err << "video: " << path << ": " << why << "\n";
    return 1;
  }
  out << "picture: " << v->Width() << " x " << v->Height() << ", " << v->FrameRate() << " fps, " << v->CodecName()
      << "\n"
      << "sound: " << (v->HasSound() ? v->SoundCodecName() : "none") << "\n"
      << "duration: " << v->Duration() << " s, " << v->FrameCount() << " frame(s) by the container\n";
  plat::video::Frame f;
  int frames = 0;
  while (v->Next(f)) ++frames;
  out << "decoded: " << frames << " frame(s)" << (v->Failed() ? ", damaged: the rest was skipped" : "") << "\n";
  return v->Failed() ? 1 : 0;
}

// Reaches the frame by decoding from the start, without seeking, so a late frame takes longer.
// index counts from 0.
int VideoFrame(const std::string& path, long index, const std::string& outPath, std::ostream& out, std::ostream& err) {
  std::string why;
  auto v = plat::video::VideoFile::Open(path, &why);
  if (!v) {
    err << "video: " << path << ": " << why << "\n";
    return 1;
  }
  plat::video::Frame f;
  // Index 3 takes four calls of Next. If the fourth fails, i is 3, which is also the number of
  // frames that were decoded.
  for (long i = 0; i <= index; ++i)
    if (!v->Next(f)) {
      err << "video: " << path << " ends after " << i << " frame(s)\n";
      return 1;
    }
  demo::Image img(f.width, f.height);
  for (std::size_t i = 0; i < img.pixels.size(); ++i) {
    // Four bytes a pixel, handed to Argb from last to first, so they lie in memory as blue, green,
    // red, alpha. One running index over the picture relies on rows without padding.
    const std::uint8_t* p = f.pixels.data() + i * 4;
    img.pixels[i] = demo::Argb(p[3], p[2], p[1], p[0]);
  }
  const std::vector<std::uint8_t> png = demo::EncodePng(img);
  std::ofstream file(outPath, std::ios::binary);
  file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
  // A file that did not open also ends here, as writing to a failed stream leaves it failed.
  if (!file) {
    err << "video: cannot write " << outPath << "\n";
    return 1;
  }
  out << "frame " << f.index << " at " << f.time << " s: " << outPath << "\n";
  return 0;
}

// The video screen as the game draws it at frame N of a game folder's video,
// with subtitle lines.
int VideoShot(const Args& args, std::ostream& out, std::ostream& err) {
  // video shot GAMEDIR OUT.png FILE N [TEXT] [--size W H]
  Args words, size;
  // Takes --size with its two numbers out of the line wherever it stands. What remains keeps fixed
  // places: words[0] is "shot", then the folder, the output, the video, the frame and the optional
  // text.
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--size" && i + 2 < args.size()) {
      size = {args[i + 1], args[i + 2]};
      i += 2;
    } else {
      words.push_back(args[i]);
    }
  }
  char* end = nullptr;
  const long frame = words.size() >= 5 ? std::strtol(words[4].c_str(), &end, 10) : -1;
  // *end must be the closing zero, so "12x" is refused. With too few words strtol is not called
  // and frame stays -1.
  if (words.size() < 5 || words.size() > 6 || !end || *end || frame < 0 || frame > 100000) {
    err << "usage: sqtool video shot GAMEDIR OUT.png FILE N [TEXT] [--size W H]\n";
    return 2;
  }
  // Rebuilds the argument layout that PrepareScreenCommand reads: command, folder, output, then
  // the size from place 3, if one was given.
  Args sized = {"video", words[1], words[2]};
  sized.insert(sized.end(), size.begin(), size.end());
  int width = 0, height = 0;
  std::string outPath;
  if (int code = PrepareScreenCommand(sized, 3, "video shot", width, height, outPath, err)) return code;
  gConfig.SetDefaults();
  OffscreenDevice screen;
  std::string why;
  if (!screen.Create(width, height, "video shot", why)) {
    err << "video shot: " << why << "\n";
    return 1;
  }
  TextureCache::Init();
  int code = 0;
  {
    if (LoadFonts() != 0) err << "video shot: the fonts did not load; the picture has no text\n";
    TextureFont::RestoreShared();
    CreateSpriteStateBlock();
    std::vector<std::uint8_t> rgb;
    {
      // The inner block destroys the video screen before the sprite states, fonts and texture
      // cache below are released.
      VideoScreen video;
      video.m_Hidden = 0;
      video.SetText(words.size() == 6 ? words[5].c_str() : nullptr);
      video.Play(words[3].c_str(), nullptr);
      if (!video.Player().IsOpen()) {
        err << "video shot: " << words[3] << " does not play\n";
        code = 1;
      } else {
        // The first draw shows frame 0; each next one a frame later.
        d3d::Device* dev = gRender.device;
        // Frame N takes N + 1 draws. At 25 frames a second, frame 50 is one draw with no time
        // passed and 50 draws of 0.04 s, 2 s in all.
        for (long i = 0; i <= frame; ++i) {
          dev->Clear(0, nullptr, d3d::D3DCLEAR_TARGET | d3d::D3DCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
          dev->BeginScene();
          video.Draw(i == 0 ? 0.0f : float(1.0 / video.Player().FrameRate()));
          FlushOverlay();
          dev->EndScene();
        }
        // A video that ends early has shown fewer frames than were asked for, and the screen would
        // then hold the wrong picture. The message gives the number it did show.
        if (video.Player().FramesShown() != frame + 1) {
          err << "video shot: " << words[3] << " has " << video.Player().FramesShown() << " frame(s)\n";
          code = 1;
        } else if (!screen.Read(rgb) || !WriteScreenPicture(rgb, width, height, outPath)) {
          err << "video shot: cannot write " << outPath << "\n";
          code = 1;
        } else {
          out << "wrote " << outPath << " (" << width << " x " << height << ", frame " << frame << ")\n";
        }
      }
    }
    ReleaseSpriteStateBlock();
    TextureFont::InvalidateShared();
    FreeFonts();
  }
  TextureCache::Free();
  return code;
}

}  // namespace

// Each form is told by its second word and, except for shot, by the exact number of words. shot
// checks its own words and has its own usage text.
int CmdVideo(const Args& args, std::ostream& out, std::ostream& err) {
  if (args.size() >= 2 && args[1] == "shot") return VideoShot(args, out, err);
  if (args.size() == 3 && args[1] == "info") return VideoInfo(args[2], out, err);
  if (args.size() == 5 && args[1] == "frame") {
    char* end = nullptr;
    const long n = std::strtol(args[3].c_str(), &end, 10);
    // A frame number that is not a plain number in range falls through to the usage text.
    if (end && !*end && n >= 0 && n < 1000000) return VideoFrame(args[2], n, args[4], out, err);
  }
  err << "usage: sqtool video info FILE          size, rate, sound and the frames decoded\n"
         "       sqtool video frame FILE N OUT.png  frame N (from 0) as the game decodes it\n"
         "       sqtool video shot GAMEDIR OUT.png FILE N [TEXT] [--size W H]  the video screen at frame N\n";
  return 2;
}

}  // namespace sqtool
