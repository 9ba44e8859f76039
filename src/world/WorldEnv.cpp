#include "world/WorldEnv.h"

WorldEnv gWorldEnv;
