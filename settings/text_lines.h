// Reading a text file in pieces is declared with the settings file.
#pragma once
#include "settings/settings.h"
