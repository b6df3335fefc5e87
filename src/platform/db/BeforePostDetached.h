#pragma once

#include "platform/db/DataSet.h"

#include <utility>

// A data set's BeforePost handler set aside for a scope, put back also after an error: a write
// of the program's own (not an entry of the user's) that the entry rules must not see.
class BeforePostDetached {
public:
    explicit BeforePostDetached(DataSet &dataSet)
        : dataSet_(dataSet), handler_(std::exchange(dataSet.BeforePost, nullptr))
    { }
    ~BeforePostDetached() { dataSet_.BeforePost = std::move(handler_); }
    BeforePostDetached(const BeforePostDetached &) = delete;
    BeforePostDetached &operator=(const BeforePostDetached &) = delete;

private:
    DataSet &dataSet_;
    decltype(DataSet::BeforePost) handler_;
};
