#pragma once

#include "platform/db/Table.h"

#include <functional>
#include <initializer_list>
#include <vector>

class TFrmMis;

// What line entry keeps beside the estimate window's own state: the guard against the
// amounts being computed again from inside their own computation.
class LineEntryState {
public:
    LineEntryState() = default;
    LineEntryState(const LineEntryState &) = delete;
    LineEntryState &operator=(const LineEntryState &) = delete;

    bool calculating = false;
    bool inserting = false; // the line table inserts a line (the grid draws rows around it)
    bool treeGuard = false; // the tree is changed by the window itself

    // Detaches the validation handlers of line fields while the scope lasts.
    class Quiet {
    public:
        Quiet(TFrmMis &window, std::initializer_list<const char *> names);
        ~Quiet();
        Quiet(const Quiet &) = delete;
        Quiet &operator=(const Quiet &) = delete;

    private:
        std::vector<std::pair<Field *, std::function<void(Field &)>>> saved_;
    };
};
