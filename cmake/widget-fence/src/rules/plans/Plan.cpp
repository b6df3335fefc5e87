/*
 * Forwards to the rules header's function, so both always return the same number.
 */
#include "rules/plans/Plan.h"

#include "rules/Rule.h"

// The result passes through unchanged; nothing is cached, so each call asks again.
int plan()
{
    return rule();
}
