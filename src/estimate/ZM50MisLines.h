#pragma once

// What line entry keeps beside the estimate window's own state.
class LineEntryState {
public:
    LineEntryState() = default;
    LineEntryState(const LineEntryState &) = delete;
    LineEntryState &operator=(const LineEntryState &) = delete;

    bool inserting = false; // the line table inserts a line (the grid draws rows around it)
    bool treeGuard = false; // the tree is changed by the window itself
};
