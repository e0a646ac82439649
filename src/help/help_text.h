#pragma once

#include <QString>

// The usage text of the help window: twelve pieces joined by CR LF line breaks, a blank
// line between pieces except between the author and artwork credits, no break at the end.
QString helpText();
