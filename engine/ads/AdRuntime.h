#pragma once
// Ties the advertising layer and the host side to the engine's frame: at the
// input step the network ticks, then every queued SDK event and host message
// is delivered on the main thread, in the order they arrived.
#include <functional>
#include <string>

namespace eng {
class Engine;
}

namespace eng::ads {

// Connects the ad layer to this engine: adds its input-step hook, puts a fresh
// test network configured from the settings in place and creates the overlay
// that shows test advertisements. Throws DataError on a bad advertising
// setting. Once per engine; the engine attached last is the one served.
void attach(Engine& e);

// The engine attached last, while it lives; null otherwise.
Engine* attachedEngine();

// Any thread: runs fn on the main thread at the next input step.
void runOnMainThread(std::function<void()> fn);

// Runs what is queued now (the input-step hook does this; tests may too).
void deliverQueued();

}  // namespace eng::ads

namespace eng {

// A message from the host application side: delivered at the next input step
// to the active object named `object` as sendMessage(operation, text). An
// operation without argument ignores the text. Needs an attached engine.
void postHostMessage(Engine& e, const std::string& object, const std::string& operation,
                     const std::string& text);

}  // namespace eng
