// The world scene's view of the running game's actors and game type (the
// floor cut-away, the silhouettes, the sector zones).
#pragma once

class SceneHooks;

// The game's table (ConnectGame installs it).
SceneHooks& GameSceneHooks();
