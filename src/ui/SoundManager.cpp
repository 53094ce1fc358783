#include "ui/SoundManager.h"
