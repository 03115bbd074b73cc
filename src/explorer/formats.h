// The forms WriteFamily writes the sets in; the report (text) is FormatSetReport.
#pragma once

#include "explorer.h"

namespace tarnwick {

// A set a line, its members separated by commas.
TFormatSet CsvFormatter();

// A json array's element, led by its separator: the writer drops the first
// comma and brackets the whole.
TFormatSet JsonFormatter();

}  // namespace tarnwick
