// Reaches up two layers.
#include "low/Low.h"

#include "high/High.h"
