#pragma once

class DataSet;
class Table;

// Appends the source's records to a destination table of the same layout, field by field
// by position, without the destination's events. RecordCount 0 moves every record from
// the first; n moves at most n records from the current one. The source keeps its current
// record; a record whose key the destination already holds stops the move with
// KeyViolation (the records moved before it stay).
class BatchMove {
public:
    DataSet *Source = nullptr;
    Table *Destination = nullptr;
    int RecordCount = 0;

    void Execute();
    int MovedCount() const { return moved_; }

private:
    int moved_ = 0;
};
