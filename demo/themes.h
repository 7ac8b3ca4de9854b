#pragma once
// The background block sets. Each theme is drawn with colour numbers whose meaning is fixed per
// sub-palette (see the palette table in builder.h), so one set can be recoloured by another
// palette, the way the game reuses its graphics by day and by night.

#include "theme_city.h"
#include "theme_sewer.h"
#include "theme_dam.h"
#include "theme_rooftop.h"
#include "theme_warehouse.h"
#include "theme_world.h"
