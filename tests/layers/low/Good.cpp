// Its own folder and the standard library are always allowed.
#include "low/Low.h"
#include <cstdio>
// #include "high/High.h" in a comment is not an include.
