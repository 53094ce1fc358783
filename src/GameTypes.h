#pragma once
namespace eng { class TypeRegistry; class Engine; }

// Every game component type, by subsystem. Each subsystem keeps its own
// register function in <subsystem>/Register.cpp.
void registerGameTypes(eng::TypeRegistry& reg);
// Process-wide game set-up after the engine exists (ad manager, bridges).
void installGame(eng::Engine& e);
