// Gives the test helpers' header its meta-object code.
#include "WidgetTestSupport.h"
