#pragma once

/* Declares the plan entry point without pulling the rule header into its includers. */
int plan();
