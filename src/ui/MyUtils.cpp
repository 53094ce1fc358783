/*
 * Scales each axis by its own ratio, so shapes stretch when the aspect differs, and reads the back
 * key through a shared pointer that stays null until bindInput runs.
 */
#include "ui/MyUtils.h"

#include "engine/core/Components.h"
#include "engine/core/Input.h"

const eng::Input* MyUtils::input_ = nullptr;

void MyUtils::bindInput(const eng::Input* input) { input_ = input; }

float MyUtils::getX(float valX) { return valX / kDesignWidth * static_cast<float>(eng::Screen::width()); }

float MyUtils::getY(float valY) { return valY / kDesignHeight * static_cast<float>(eng::Screen::height()); }

// Without a bound input the answer is false.
bool MyUtils::isBackKeyPressed() const { return input_ && input_->getKeyDown(eng::key::Escape); }
