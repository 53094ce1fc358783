/*
 * Writes a fixed log line for each of three pointer events and changes no state.
 */
#include "ui/CarRace.h"

#include "engine/core/Engine.h"

void CarRace::onPointerClick() { engine().log().info("CarRaceClick"); }
void CarRace::onPointerDown() { engine().log().info("CarRaceDown"); }
void CarRace::onPointerEnter() { engine().log().info("CarRace"); }
