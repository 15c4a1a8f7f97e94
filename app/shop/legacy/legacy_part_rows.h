#pragma once
// The legacy part rows live with the stock, whose card and write-off save
// them; the shop's sales reach them here.

#include "stock/legacy/legacy_part_rows.h"
