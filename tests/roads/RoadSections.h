#pragma once

// The sections of the record, each run on the program the harness started (Roads.h).
namespace roads {

void recordMenuWalk();
void recordFileRoads();
void recordTypedRoads();

} // namespace roads
