// The tactical camera's block of a saved game: where it stands, how it
// looks, the way it moves and the view the saved-view key returns to.
#pragma once

class TacticalCamera;
class TextReader;
class TextWriter;

// "Camera", "Pos", "Angles", "MoveDirection", "RememberedCameraPosition" and
// the stored view ("Pos", "Angle", "Status", "AutomaticOffsetValid").
void SaveTacticalCamera(const TacticalCamera& camera, TextWriter& w);
// Damaged values keep what the camera had (logged once per load); the
// position stays inside the bounds; a stored view that is no number or of
// an unknown status is dropped. False when the data ended early.
bool LoadTacticalCamera(TacticalCamera& camera, TextReader& r);
