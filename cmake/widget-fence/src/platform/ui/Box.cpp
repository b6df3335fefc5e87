/*
 * Defines a free function that does nothing and returns at once.
 */
#include "platform/ui/Box.h"

void box() { }
