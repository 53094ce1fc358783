#pragma once

namespace eng {

class Engine;

// Canvas buttons and the primary pointer, run once a frame after the input
// step: a press over the topmost hit element marks its button pressed; a
// release over the same button clicks it; any release unpresses.
void updateCanvasInput(Engine& engine);

}  // namespace eng
