// "dev_preview item KEY", "dev_preview actor NAME": the 3D preview of an
// item (as the item information window shows it) or of an actor (as the
// personal-info screen shows it) in a dark frame right of the middle of the
// screen, turning; "dev_preview heading DEGREES" stops it at that heading,
// "dev_preview off" closes it.
#pragma once

class Console;
class ModelPreview;

void RegisterPreviewDevCommands(Console& console);
// Once a frame, after the screen is drawn: turns and draws the preview.
void DrawDevPreview(float real);
// Closes the preview (before the item definitions and model caches go).
void FreeDevPreview();
// The open preview (null: none) and how many frames drew it.
const ModelPreview* DevPreviewShown();
int DevPreviewDraws();
