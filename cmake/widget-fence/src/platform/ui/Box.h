/*
 * Declares one function without arguments or result, callable from any includer.
 */
#pragma once
void box();
