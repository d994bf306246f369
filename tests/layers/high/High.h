#pragma once
#  include "middle/Middle.h"
#include "low/Low.h"
#include "nowhere/Missing.h" // not a folder of the tree: someone else's header
