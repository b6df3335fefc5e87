#pragma once

/* Declares an int-returning function whose body this header leaves to another source. */
int rule();
