// Picture and sound recipes of the demo game folder: small keyword files under
// data/pictures/ and data/sounds/ that the builder turns into TGA, BMP and JPEG
// pictures with their ".sqb" layout and ".ifl" list files, and into WAV sounds.
//
// Picture recipe (".pic"), read with the game's own text reader:
//   Pack "bmp1"                      where the following files go ("" = loose files)
//   Picture "bmp\HUD\X\X.tga" 256 128
//     Clear Transparent              drawing operations, in order (see Recipes.cpp)
//     Panel 0 0 200 100
//     Layout "Back.sqb" 0 0 200 100  a layout file beside the picture, naming a rectangle
//   End
//   Ifl "bmp\HUD\Blink.ifl" Period 1 Frame "Blink0.tga" Frame "Blink1.tga" End
// Colours are palette names (data/pictures/Palette.txt) or RGB r g b / RGBA r g b a.
//
// Sound recipe (".snd"):
//   Sound "Sounds\GUI\Click.wav" 22050
//     Tone start length f0 f1 amplitude Sine|Square|Triangle decay
//     Noise start length amplitude decay lowpass
//   End
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "demo/Image.h"
#include "demo/Painter.h"

namespace demo {

// One file the builder places: on disk in the game folder (pack empty) or as a
// member of the named pack archive.
struct BuiltFile {
  std::string gamePath;  // backslashes, the spelling used in the game
  std::vector<std::uint8_t> bytes;
  std::string pack;
};

// A rectangle of a rendered picture that some layout file names; the contact
// sheet shows these.
struct Sprite {
  std::string gamePath;  // the layout file, or the picture itself for loose pictures
  Image image;
};

// Reads "Colour Name r g b a" lines into the palette.
bool LoadPalette(const std::string& hostPath, Palette& palette, std::string& error);

bool RunPictureRecipe(const std::string& hostPath, const Palette& palette, std::vector<BuiltFile>& out,
                      std::vector<Sprite>* sprites, std::string& error);
// The same from a recipe made in memory by another step of the build.
bool RunPictureRecipeText(const std::string& name, const std::string& text, const Palette& palette,
                          std::vector<BuiltFile>& out, std::string& error);
bool RunSoundRecipe(const std::string& hostPath, std::vector<BuiltFile>& out, std::string& error);

// A music track of a .mus recipe (MusicGen.cpp): its synthesis and MP3.
struct MusicRecipe {
  std::string path;
  float seconds = 20, tempo = 90, pad = 0.5f, bass = 0.4f, arp = 0.2f, drums = 0;
  int root = 45, seed = 1;
  bool minor = true;
};
bool MakeMusicTrack(const MusicRecipe& recipe, std::vector<std::uint8_t>& mp3, std::string& error);
// Every "Track" line of a .mus recipe file, encoded.
bool RunMusicRecipe(const std::string& hostPath, std::vector<BuiltFile>& out, std::string& error);

// A video of a .vid recipe (VideoGen.cpp): its frames, sound and container.
struct VideoRecipe {
  std::string path, title;
  float seconds = 4;
  int width = 640, height = 480, fps = 25, style = 0, seed = 1;  // style 0 logo, 1 death
};
bool MakeVideo(const VideoRecipe& recipe, std::vector<std::uint8_t>& bytes, std::string& error);
// Every "Video" line of a .vid recipe file, encoded.
bool RunVideoRecipe(const std::string& hostPath, std::vector<BuiltFile>& out, std::string& error);

// Plain text as the game writes it: line feeds become CR LF.
std::vector<std::uint8_t> PlainText(const std::string& text);

}  // namespace demo
